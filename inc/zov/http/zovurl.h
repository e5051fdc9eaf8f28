// A URL and the parts of it that a connection needs.
#pragma once

#include <zov/runtime/zovidentity.h>

/// Parsing never fails: a part that the text does not give, or that is not understood, stays empty.
/// User information and fragments are not recognised.
class ZOV_API ZOVURL final {
public:
    enum Protocol : int { PROTOCOL_HTTP, PROTOCOL_HTTPS, PROTOCOL_FTP, PROTOCOL_FILE, PROTOCOL_LDAP, PROTOCOL_NONE };

    ZOVURL() = default;
    explicit ZOVURL(const ZOVString& text);

    ZOV_ROOT_IDENTITY("ZOVURL")

    /// Stores the text and replaces every part.
    void setURL(const char* text);
    /// The text last given, or null if it is empty.
    const char* getURL() const;
    /// Sets the protocol and its default port from a scheme name in any case.
    void setProtocol(const ZOVString& scheme);
    /// Replaces every part, but not the stored text.
    void ParseURL(ZOVString text);

    Protocol protocol = PROTOCOL_NONE;
    ZOVString host;           ///< An IPv6 address comes without its brackets.
    unsigned short port = 0;  ///< The scheme's default unless the text names one; 0 if that is not a port number.
    ZOVString path;           ///< From the first "/" after the host, query included.

private:
    void store(ZOVString text);
    void parseAuthorityAndPath(std::string_view rest);

    ZOVString url_;
};
