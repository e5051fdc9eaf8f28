// The tokeniser and parser of raw HTTP/1.x responses (RFC 2616, section 6). Their exceptions all carry the code 0.
#pragma once

#include <zov/http/zovhttpresponse.h>
#include <zov/http/zovhttptoken.h>
#include <zov/runtime/zovexception.h>

class ZOV_API ZOVHttpParserException : public ZOVException {
public:
    ZOVHttpParserException(const ZOVString& file, int line, const ZOVString& message);
};

/// The input ended, or its stream had failed.
class ZOV_API ZOVHttpParserStreamFailure : public ZOVException {
public:
    ZOVHttpParserStreamFailure(const ZOVString& file, int line);
};

/// The input differs from a literal. A handler for ZOVException does not catch this.
class ZOV_API ZOVHttpParserUnmatchedToken : private ZOVException {
public:
    ZOVHttpParserUnmatchedToken(const ZOVString& file, int line, char actual, char expected, long position);

    using ZOVException::getMessage;
    char getActual() const { return actual_; }
    char getExpected() const { return expected_; }
    long getPosition() const { return position_; }

private:
    char actual_;
    char expected_;
    long position_;
};

/// The next token is not the one wanted. A handler for ZOVException does not catch this.
class ZOV_API ZOVHttpParserUnexpectedSymbol : private ZOVException {
public:
    ZOVHttpParserUnexpectedSymbol(const ZOVString& file, int line, ZOVSymbol expected, ZOVSymbol actual, long position);

    using ZOVException::getMessage;
    ZOVSymbol getExpected() const { return expected_; }
    ZOVSymbol getActual() const { return actual_; }

private:
    ZOVSymbol expected_;
    ZOVSymbol actual_;
};

class ZOV_API ZOVHttpParser {
public:
    virtual ~ZOVHttpParser();

    /// Consumes the literal and gives true, or throws ZOVHttpParserUnmatchedToken or ZOVHttpParserStreamFailure.
    virtual bool match(const char* literal, std::iostream& in, bool caseSensitive) = 0;
    /// Reads a token of this symbol and gives true, or throws ZOVHttpParserUnexpectedSymbol or as nextToken does.
    virtual bool expect(ZOVToken& token, ZOVSymbol symbol, std::iostream& in) = 0;
    /// Reads one sign, a 32-bit number, or a word of at most 2047 characters; something must follow the last two.
    /// Throws ZOVHttpParserException or ZOVHttpParserStreamFailure.
    virtual void nextToken(ZOVToken& token, std::iostream& in) = 0;

    /// Moves onto the first `stop` among the next `limit` characters, or else onto the last of them.
    void ignoreUntil(char stop, std::iostream& in, int limit);
    /// Moves onto the first character that is not in the set.
    void ignoreWhile(const char* set, std::iostream& in);
    /// Reads what comes before `stop`. If that is nothing, or `stop` never comes, `text` is empty and `in` has failed.
    void consumeUntil(char stop, std::iostream& in, ZOVString& text);
};

/// Keeps nothing between calls.
class ZOV_API ZOVHttpResponseParser : public ZOVHttpParser {
public:
    /// Adds what `reply` says to `response`, which after a false result holds what came before the fault.
    /// Lines end in CR LF; there are at most 31 headers, none empty or folded. The body is all that follows the empty
    /// line: neither Content-Length nor chunking is looked at.
    bool parseHttpResponse(ZOVHttpResponse& response, const ZOVBuffer& reply);

    /// The steps of parseHttpResponse. They throw on bad input.
    void httpStatusLine(ZOVHttpResponse& response, std::iostream& in);
    void httpVersion(ZOVHttpResponse& response, std::iostream& in);
    void httpStatusMessage(ZOVHttpResponse& response, std::iostream& in);
    void httpHeader(ZOVHttpResponse& response, std::iostream& in);

    bool match(const char* literal, std::iostream& in, bool caseSensitive) override;
    bool expect(ZOVToken& token, ZOVSymbol symbol, std::iostream& in) override;
    void nextToken(ZOVToken& token, std::iostream& in) override;

    /// The two kinds of character that end a word. Both sets are smaller than those of RFC 2616, 2.2.
    bool isHttpCtl(char c) const;
    bool isHttpSeparator(char c) const;
};
