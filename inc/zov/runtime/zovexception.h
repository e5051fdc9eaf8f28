// The root of the library's exceptions.
#pragma once

#include <zov/runtime/zoverrors.h>
#include <zov/runtime/zovidentity.h>

#include <iosfwd>

class ZOVTrace;

/// What went wrong (a code of zoverrors.h and a message), where and when. It is not a std::exception.
class ZOV_API ZOVException {
public:
    ZOVException(const ZOVString& file, int line, int error, const ZOVString& message = {});
    /// The message becomes "<message>: error <number>".
    ZOVException(const ZOVString& file, int line, int error, const ZOVString& message, int number);
    ZOVException(const ZOVException&) = default;
    ZOVException& operator=(const ZOVException&) = default;
    virtual ~ZOVException();

    ZOV_ROOT_IDENTITY("ZOVException")

    /// Writes the lines EXCEPTION, WHAT, WHERE, WHEN and, if there is a message, WHY.
    virtual std::ostream& dump(std::ostream& out) const;
    /// Write the exception as one trace record. They never throw.
    virtual void trace(unsigned int component, ZOVTrace& trace) const;
    virtual void trace(const char* file, unsigned long line, unsigned int component, ZOVTrace& trace) const;

    /// The name of the component that threw.
    const ZOVString& getFile() const { return file_; }
    int getLine() const { return line_; }
    int getError() const { return error_; }
    const ZOVString& getMessage() const { return message_; }
    /// Seconds since 1970.
    long getTime() const { return time_; }

    void setMessage(const ZOVString& message);
    void setMessage(const ZOVString& message, int number);

private:
    ZOVString file_;
    int line_;
    int error_;
    ZOVString message_;
    long time_;
};

/// Thrown by the byte buffers, the ASN.1 engine and what is built on them.
class ZOV_API ZOVASNException : public ZOVException {
public:
    using ZOVException::ZOVException;
    ZOV_CLASS_IDENTITY("ZOVASNException", ZOVException)
};
