// Tokens, and the exceptions that speak of them.
#include <zov/http/zovhttpparser.h>
#include <zov/runtime/zovdiagnostics.h>

#include <iterator>
#include <sstream>

namespace {

constexpr char kSource[] = "src/zovhttpparser";

#define ZOV_HTTP_SYMBOL_NAME(name) #name,
constexpr const char* kSymbolNames[] = {ZOV_HTTP_SYMBOLS(ZOV_HTTP_SYMBOL_NAME)};
#undef ZOV_HTTP_SYMBOL_NAME

const char* symbolToString(ZOVSymbol symbol) {
    const auto index = static_cast<unsigned int>(symbol);
    return index < std::size(kSymbolNames) ? kSymbolNames[index] : "unknown";
}

template <class Value>
ZOVString describeMismatch(Value expected, Value actual, long position, std::ios_base& (*base)(std::ios_base&)) {
    std::ostringstream text;
    text << base << "Expected: " << expected << " Actual: " << actual << " Location: " << position;
    return text.str();
}

}  // namespace

ZOVHttpParserException::ZOVHttpParserException(const ZOVString& file, int line, const ZOVString& message)
    : ZOVException(file, line, 0, message) {}

ZOVHttpParserStreamFailure::ZOVHttpParserStreamFailure(const ZOVString& file, int line)
    : ZOVException(file, line, 0, "Error bit set on input stream") {}

ZOVHttpParserUnmatchedToken::ZOVHttpParserUnmatchedToken(const ZOVString& file, int line, char actual, char expected,
                                                         long position)
    : ZOVException(file, line, 0,
                   describeMismatch<int>(static_cast<signed char>(expected), static_cast<signed char>(actual), position,
                                         std::hex)),
      actual_(actual),
      expected_(expected),
      position_(position) {}

ZOVHttpParserUnexpectedSymbol::ZOVHttpParserUnexpectedSymbol(const ZOVString& file, int line, ZOVSymbol expected,
                                                             ZOVSymbol actual, long position)
    : ZOVException(file, line, 0,
                   describeMismatch(symbolToString(expected), symbolToString(actual), position, std::dec)),
      expected_(expected),
      actual_(actual) {}

ZOVToken::ZOVToken() { ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::ZOVToken()"); }

void ZOVToken::reset() {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::reset()");
    symbol_ = ZOVSymbol::unknown;
    hasValue_ = false;
    string_.clear();
    number_ = 0;
}

void ZOVToken::setSymbol(ZOVSymbol symbol) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::setSymbol()");
    symbol_ = symbol;
}

ZOVSymbol ZOVToken::getSymbol() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::getSymbol()");
    return symbol_;
}

void ZOVToken::setValue(long value) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::setValue()");
    number_ = value;
    hasValue_ = true;
}

void ZOVToken::setValue(const char* value) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::setValue()");
    string_ = value;
    hasValue_ = true;
}

bool ZOVToken::hasValue() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::hasValue()");
    return hasValue_;
}

long ZOVToken::number() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::number()");
    return number_;
}

const char* ZOVToken::string() const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::string()");
    return string_.c_str();
}

bool ZOVToken::operator==(const ZOVToken& other) const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::operator==()");
    return symbol_ == other.symbol_;
}

void ZOVToken::dump(std::iostream& out) const {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "ZOVToken::dump()");
    out << std::dec << "Symbol (" << static_cast<int>(symbol_) << ") " << symbolToString(symbol_) << '\n';
    out << "Value Assigned: " << (hasValue_ ? "true" : "false") << '\n';
    out << "String value: " << string_ << '\n';
    out << "Number value: " << number_ << std::endl;
}
