// ZOVUtility: the names of errors, and numbers and bytes as text.
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <algorithm>

namespace {

constexpr char kSource[] = "zovutility";

struct ErrorName {
    int code;
    const char* name;
};

// Turns each entry of the error lists into a code and its identifier spelled as text, so the names
// cannot drift from the lists.
#define ZOV_ERROR_NAME(name, code) {code, #name},
constexpr ErrorName kErrorNames[] = {ZOV_PLAIN_ERRORS(ZOV_ERROR_NAME) ZOV_VAL_ERRORS(ZOV_ERROR_NAME)};
#undef ZOV_ERROR_NAME

template <class Number>
ZOVString decimal(Number number) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "numToString");
    return std::to_string(number);
}

void appendHex(std::string& text, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
}

}  // namespace

ZOVString ZOVUtility::getErrorString(int error) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "getErrorString");
    // The first entry with the code wins, so a code present in both lists gets its name from the
    // plain errors.
    for (const ErrorName& entry : kErrorNames) {
        if (entry.code == error) return entry.name;
    }
    // A code that has no entry comes back as its decimal digits, so the caller still gets
    // something to print.
    return numToString(error);
}

ZOVString ZOVUtility::numToString(int number) { return decimal(number); }
ZOVString ZOVUtility::numToString(unsigned int number) { return decimal(number); }
ZOVString ZOVUtility::numToString(long number) { return decimal(number); }
ZOVString ZOVUtility::numToString(unsigned long number) { return decimal(number); }

void ZOVUtility::hexdump(std::ostream& out, const ZOVASNCBuffer& bytes, const ZOVConstString& label) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "hexdump");
    constexpr size_t kPerLine = 16;
    out << "-----BEGIN " << label << "-----\n";
    std::string line;
    // Empty input skips the loop and leaves just the BEGIN and END lines.
    for (zov::Bytes rest = bytes.bytes(); !rest.empty();) {
        const zov::Bytes row = rest.first(std::min(rest.size(), kPerLine));
        line.clear();
        for (const unsigned char byte : row) {
            appendHex(line, byte);
            line += ' ';
        }
        // Pads a short last row so that its text column lines up: 3 bytes fill 9 characters, and
        // 39 blanks bring the line to 48.
        line.resize(3 * kPerLine, ' ');
        // Bytes outside printable ASCII become dots, so a line break in the data cannot split the
        // row.
        for (const unsigned char byte : row) line += byte >= ' ' && byte <= '~' ? static_cast<char>(byte) : '.';
        out << line << '\n';
        rest = rest.subspan(row.size());
    }
    out << "-----END " << label << "-----\n";
}

ZOVString ZOVUtility::binaryToHexString(const ZOVASNCBuffer& bytes) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "binaryToHexString");
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (const unsigned char byte : bytes.bytes()) appendHex(hex, byte);
    return hex;
}

ZOVBuffer ZOVUtility::hexStringToBinary(const ZOVString& hex) {
    ZOV_TRACE_SCOPE(ZOVTrace::COMMON, "hexStringToBinary");
    ZOVASNBuffer bytes;
    // An upper bound, as whitespace in the text counts towards its size.
    bytes.reserve(hex.size() / 2);
    // The first digit of an unfinished pair, or -1 between pairs. Whitespace leaves it alone, so
    // "4 1" still gives the byte 0x41.
    int high = -1;
    for (size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const int digit = zov::hexDigitValue(c);
        // The location counts from 0 and includes skipped whitespace.
        if (digit < 0) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "non hex char at location " + numToString(i));
        // For "4a", the 4 is held first, then 4 << 4 | 10 appends 0x4a and the next digit starts a
        // new pair.
        if (high >= 0) bytes.append(static_cast<unsigned char>(high << 4 | digit));
        high = high >= 0 ? -1 : digit;
    }
    // A digit left without a partner, as the c in "abc", rejects the whole text, and the bytes
    // already gathered are dropped.
    if (high >= 0) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "hexString length not divisible by 2 evenly");
    return ZOVBuffer(std::move(bytes));
}

ZOVString ZOVUtility::toString(const ZOVBuffer& bytes) { return ZOVString(bytes.get()); }

// No conversion takes place: the text comes back as it was given.
ZOVString ZOVUtility::hostStringToNetString(const ZOVString& text) { return text; }
