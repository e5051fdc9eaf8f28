// ZOVASNUtility: distinguished names as RFC 2253 text.

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x500/asnnames.h>

namespace {

constexpr char kSource[] = "zovasnutility";
constexpr size_t kNone = std::string_view::npos;

// Hands back the setter's status unchecked, for the caller to test; a representation outside the
// five throws instead.
int parse(ZOVASNx500Name& name, const ZOVASNCBuffer& text, ZOVASNStrRepType representation) {
    switch (representation) {
        case ZOV_C_STRING: ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOV_C_STRING"); return name.set_value_C(text, '?');
        case ZOV_IA5_STRING: ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOV_IA5_STRING"); return name.set_value_IA5(text);
        case ZOV_BMP_STRING: ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOV_BMP_STRING"); return name.set_value_BMP(text);
        case ZOV_UNIV_STRING: ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOV_UNIV_STRING"); return name.set_value_Univ(text);
        case ZOV_UTF8_STRING: ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "ZOV_UTF8_STRING"); return name.set_value_UTF8(text);
        default: ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    }
}

// The first of the wanted characters that no backslash escapes (RFC 2253, 2.4).
size_t findUnescaped(std::string_view text, size_t from, std::string_view wanted) {
    // A backslash takes the character after it along, so in a\,b,c a search for a comma passes
    // index 2 and stops at 4. A backslash at the very end moves past the size, which just ends the
    // loop.
    for (size_t at = from; at < text.size(); at += text[at] == '\\' ? 2 : 1) {
        if (wanted.find(text[at]) != kNone) return at;
    }
    return kNone;
}

// Where the first attribute of the text ends, or kNone if it has an unterminated quote.
size_t endOfAttribute(std::string_view text) {
    // In CN="a,b",O=x the quote opens at 3 and closes at 7, the loop's increment resumes at 8, and
    // the comma there is the end; the one at 5 is never considered.
    for (size_t at = 0;; ++at) {
        at = findUnescaped(text, at, ",+\"");
        if (at == kNone) return text.size();
        if (text[at] != '"') return at;
        at = findUnescaped(text, at + 1, "\"");
        if (at == kNone) return kNone;
    }
}

}  // namespace

ZOVString ZOVASNUtility::getRFC2253String(const ZOVASNx500Name& name, bool storedOrder,
                                          const ZOVASNStrRepType& representation) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getRFC2253String");
    return name.getRFC2253String(storedOrder, representation);
}

void ZOVASNUtility::setRFC2253Name(ZOVASNx500Name& name, const ZOVASNCBuffer& text,
                                   const ZOVASNStrRepType& representation, bool storedOrder) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "setRFC2253Name(ZOVASNStrRepType)");
    // Order and separators are set before the parse, so that the text is read under them.
    ZOV_CHECK_ASN(name.set_rdn_bigendian(storedOrder));
    ZOV_CHECK_ASN(name.set_leading_rdn_separator(false));
    ZOV_CHECK_ASN(name.set_rdn_separator(','));
    ZOV_CHECK_ASN(name.set_ava_separator('+'));
    ZOV_CHECK_ASN(parse(name, text, representation));
}

void ZOVASNUtility::setRFC2253CName(ZOVASNx500Name& name, const ZOVString& text, bool storedOrder) {
    setRFC2253Name(name, ZOVASNCBuffer(zov::asBytes(text.view())), ZOV_C_STRING, storedOrder);
}

// One pass from the left, so that escaped or quoted text can never pose as an attribute.
ZOVString ZOVASNUtility::parseRFC2253String(const ZOVString& text, const ZOVString& keyword) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "parseRfc2253String");
    std::string values;
    // The keyword is matched as a bare prefix, so it must bring its own equals sign: OU= over
    // OU=a,O=b+ou="c,d" gives a, "c,d". A space after a separator is not skipped and prevents a
    // match. A rest no longer than the keyword has no value to give.
    for (std::string_view rest = text.view(); !keyword.empty() && rest.size() > keyword.size();) {
        const size_t end = endOfAttribute(rest);
        // Values gathered before the unterminated quote are still returned.
        if (end == kNone) break;
        const std::string_view attribute = rest.substr(0, end);
        if (zov::equalsIgnoringCase(attribute.substr(0, keyword.size()), keyword.view())) {
            std::string_view value = attribute.substr(keyword.size());
            // Both quotes stay in the result, and whatever follows the closing one is dropped.
            if (value.starts_with('"')) value = value.substr(0, findUnescaped(value, 1, "\"") + 1);
            values.append(values.empty() ? "" : ", ").append(value);
        }
        // The last attribute has no separator after it, so end + 1 would pass the end of the view,
        // which remove_prefix does not allow.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return values;
}
