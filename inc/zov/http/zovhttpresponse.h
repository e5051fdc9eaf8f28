// An HTTP response, taken apart.
#pragma once

#include <zov/runtime/zovbuffer.h>

#include <iosfwd>
#include <map>

/// Header names are kept in lower case and looked up in any case. Values keep their blanks.
class ZOV_API ZOVHttpResponse {
public:
    ZOVHttpResponse();

    unsigned short getMajorVersion() const;
    unsigned short getMinorVersion() const;
    unsigned short getStatusCode() const;
    const std::map<ZOVString, ZOVString>& getHeaders() const;
    const ZOVBuffer& getBody() const;

    /// These four always give true.
    bool setVersion(unsigned short majorVersion, unsigned short minorVersion);
    bool setStatus(unsigned short status);
    bool setBody(const ZOVBuffer& body);
    bool deleteHeader(const ZOVString& name);
    /// Gives false, and keeps the first value, if the name is there already.
    bool addHeader(const ZOVString& name, const ZOVString& value);
    /// Changes `value` only if the header is there.
    bool containsHeader(const ZOVString& name, ZOVString& value) const;

    void dump(std::ostream& out) const;

private:
    unsigned short majorVersion_ = 0;
    unsigned short minorVersion_ = 0;
    unsigned short status_ = 0;
    std::map<ZOVString, ZOVString> headers_;
    ZOVBuffer body_;
};

class ZOV_API ZOVHttpUtils {
public:
    /// Keeps what follows the first CR LF CR LF. A reply without one, or that starts with one, stays as it is.
    static void stripHeaders(ZOVBuffer& reply);
};
