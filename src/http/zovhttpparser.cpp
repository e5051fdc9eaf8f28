// Cutting a raw HTTP/1.x response into tokens, and those into its status, headers and body.
#include <zov/http/zovhttpparser.h>

#include <zov/runtime/zovdiagnostics.h>

#include <locale>
#include <sstream>

namespace {

constexpr char kSource[] = "src/zovhttpparser";
constexpr char kBlanks[] = " \t";
constexpr size_t kWordLimit = 2048;
constexpr int kReasonPhraseLimit = 256;
constexpr int kHeaderLimit = 32;

// The symbol of a character that is a token by itself, or `unknown`.
ZOVSymbol signOf(int c) {
    switch (c) {
        case '(': return ZOVSymbol::lparen;
        case ')': return ZOVSymbol::rparen;
        case '<': return ZOVSymbol::lt;
        case '>': return ZOVSymbol::gt;
        case '@': return ZOVSymbol::at;
        case ',': return ZOVSymbol::comma;
        case ';': return ZOVSymbol::semicolon;
        case ':': return ZOVSymbol::colon;
        case '/': return ZOVSymbol::slash;
        case '\\': return ZOVSymbol::backslash;
        case '[': return ZOVSymbol::lsqbracket;
        case ']': return ZOVSymbol::rsqbracket;
        case '?': return ZOVSymbol::question_mark;
        case '{': return ZOVSymbol::lbrace;
        case '.': return ZOVSymbol::dot;
        case '"': return ZOVSymbol::quote;
        case ' ': return ZOVSymbol::space;
        case '\t': return ZOVSymbol::tab;
        case '\r': return ZOVSymbol::cr;
        case '\n': return ZOVSymbol::lf;
        default: return ZOVSymbol::unknown;
    }
}

long readNumber(std::istream& in) {
    int number = 0;
    in >> number;
    if (!in.good()) throw ZOVHttpParserException(kSource, __LINE__, "Unable to extract number from stream");
    return number;
}

std::string readWord(const ZOVHttpResponseParser& parser, std::istream& in) {
    std::string word;
    for (char c = 0; in.get(c); word += c) {
        if (parser.isHttpSeparator(c) || parser.isHttpCtl(c)) {
            in.unget();
            return word;
        }
        if (word.size() + 1 == kWordLimit) {
            throw ZOVHttpParserException(kSource, __LINE__, "ParserConsumptionLimit reached");
        }
    }
    throw ZOVHttpParserStreamFailure(kSource, __LINE__);
}

void skip(ZOVHttpParser& parser, ZOVSymbol symbol, std::iostream& in) {
    ZOVToken token;
    parser.expect(token, symbol, in);
}

void skipLineEnd(ZOVHttpParser& parser, std::iostream& in) {
    skip(parser, ZOVSymbol::cr, in);
    skip(parser, ZOVSymbol::lf, in);
}

ZOVToken expectValue(ZOVHttpParser& parser, ZOVSymbol symbol, std::iostream& in, const char* complaint) {
    ZOVToken token;
    parser.expect(token, symbol, in);
    if (!token.hasValue()) throw ZOVHttpParserException(kSource, __LINE__, complaint);
    return token;
}

unsigned short expectNumber(ZOVHttpParser& parser, std::iostream& in, const char* complaint) {
    return static_cast<unsigned short>(expectValue(parser, ZOVSymbol::number, in, complaint).number());
}

// Only an empty line ends the headers: if a malformed one did, those after it would pass for the body.
void readHeaders(ZOVHttpResponseParser& parser, ZOVHttpResponse& response, std::iostream& in) {
    try {
        for (int count = 1; in.peek() != '\r'; ++count) {
            parser.httpHeader(response, in);
            if (count == kHeaderLimit) {
                throw ZOVHttpParserException(kSource, __LINE__, "SensibleNumberOfHttpHeaders Exceeded");
            }
        }
    } catch (const ZOVHttpParserUnexpectedSymbol& mismatch) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, mismatch.getMessage());
        throw;
    }
    skipLineEnd(parser, in);
}

}  // namespace

ZOVHttpParser::~ZOVHttpParser() = default;

void ZOVHttpParser::ignoreUntil(char stop, std::iostream& in, int limit) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpParser::ignoreUntil()");
    if (in.ignore(limit, std::char_traits<char>::to_int_type(stop)).gcount() > 0) in.unget();
}

void ZOVHttpParser::ignoreWhile(const char* set, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpParser::ignoreWhile()");
    const std::string_view members = zov::textOf(set);
    for (char c = 0; in.get(c);) {
        if (members.find(c) == std::string_view::npos) {
            in.unget();
            return;
        }
    }
}

void ZOVHttpParser::consumeUntil(char stop, std::iostream& in, ZOVString& text) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpParser::consumeUntil()");
    std::stringbuf consumed;
    if (in.get(consumed, stop).good()) {
        text = ZOVString(consumed.str());
    } else {
        text.clear();
        in.setstate(std::ios::failbit);
    }
}

bool ZOVHttpResponseParser::isHttpCtl(char c) const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::isHttpCtl()");
    return c >= 1 && c <= 30;
}

bool ZOVHttpResponseParser::isHttpSeparator(char c) const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::isHttpSeparator()");
    return std::string_view("()<>@,;:\\\"{} \t").find(c) != std::string_view::npos;
}

void ZOVHttpResponseParser::nextToken(ZOVToken& token, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::nextToken()");
    if (!in.good()) throw ZOVHttpParserStreamFailure(kSource, __LINE__);
    const int next = in.peek();
    if (const ZOVSymbol sign = signOf(next); sign != ZOVSymbol::unknown) {
        token.setSymbol(sign);
        in.get();
    } else if (next >= '0' && next <= '9') {
        token.setSymbol(ZOVSymbol::number);
        token.setValue(readNumber(in));
    } else {
        token.setSymbol(ZOVSymbol::token);
        token.setValue(readWord(*this, in).c_str());
    }
}

bool ZOVHttpResponseParser::expect(ZOVToken& token, ZOVSymbol symbol, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::expect()");
    token.reset();
    nextToken(token, in);
    if (token.getSymbol() != symbol) {
        throw ZOVHttpParserUnexpectedSymbol(kSource, __LINE__, symbol, token.getSymbol(), in.tellg());
    }
    return true;
}

bool ZOVHttpResponseParser::match(const char* literal, std::iostream& in, bool caseSensitive) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::match()");
    for (const char expected : zov::textOf(literal)) {
        char actual = 0;
        if (!in.get(actual)) throw ZOVHttpParserStreamFailure(kSource, __LINE__);
        if (caseSensitive ? actual != expected : zov::toLowerAscii(actual) != zov::toLowerAscii(expected)) {
            in.unget();
            throw ZOVHttpParserUnmatchedToken(kSource, __LINE__, actual, expected, in.tellg());
        }
    }
    return true;
}

void ZOVHttpResponseParser::httpStatusLine(ZOVHttpResponse& response, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::httpStatusLine()");
    ignoreWhile(kBlanks, in);
    httpVersion(response, in);
    httpStatusMessage(response, in);
}

void ZOVHttpResponseParser::httpVersion(ZOVHttpResponse& response, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::httpVersion()");
    constexpr char kIncomplete[] = "Complete http version not found";
    match("HTTP", in, false);
    skip(*this, ZOVSymbol::slash, in);
    const unsigned short majorVersion = expectNumber(*this, in, kIncomplete);
    skip(*this, ZOVSymbol::dot, in);
    response.setVersion(majorVersion, expectNumber(*this, in, kIncomplete));
}

void ZOVHttpResponseParser::httpStatusMessage(ZOVHttpResponse& response, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::httpStatusMessage()");
    ignoreWhile(kBlanks, in);
    response.setStatus(expectNumber(*this, in, "Status code not found"));
    ignoreUntil('\r', in, kReasonPhraseLimit);
    skipLineEnd(*this, in);
}

void ZOVHttpResponseParser::httpHeader(ZOVHttpResponse& response, std::iostream& in) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::httpHeader()");
    ignoreWhile(kBlanks, in);
    const ZOVToken name = expectValue(*this, ZOVSymbol::token, in, "Header value expected");
    ignoreWhile(kBlanks, in);
    skip(*this, ZOVSymbol::colon, in);
    ZOVString value;
    consumeUntil('\r', in, value);
    skipLineEnd(*this, in);
    response.addHeader(name.string(), value);
}

bool ZOVHttpResponseParser::parseHttpResponse(ZOVHttpResponse& response, const ZOVBuffer& reply) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVHttpResponseParser::parseHttpResponse()");
    // Only the body may hold a zero byte.
    const std::string_view text = zov::asText(reply.bytes());
    std::stringstream in(std::string(text.substr(0, text.find('\0'))));
    // The application's locale may take the dot of "1.1" for a thousands separator.
    in.imbue(std::locale::classic());
    try {
        httpStatusLine(response, in);
        readHeaders(*this, response, in);
        return response.setBody(ZOVBuffer(reply.bytes().subspan(static_cast<size_t>(in.tellg()))));
    } catch (const ZOVException& failure) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::COMMON, failure);
    } catch (const std::exception& failure) {
        ZOV_TRACE_MESSAGE(ZOVTrace::COMMON, failure.what());
    } catch (...) {
        // A wrong symbol or character: neither is a ZOVException to a handler.
    }
    return false;
}
