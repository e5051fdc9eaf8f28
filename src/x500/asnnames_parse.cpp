// Text to distinguished names. Each level cuts its text and hands the pieces down; only the AVA interprets anything.

#include "asn1/elements.h"
#include "x500/attribute.h"
#include "x500/nametext.h"

#include <zov/asn1/asncodeset.h>
#include <zov/asn1/asnoidregistry.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>
#include <zov/x500/asnnames.h>

#include <algorithm>
#include <vector>

namespace {

using zov::NameSyntax;
using zov::NameText;

/// Stores the unquoted text of a value as the string type that suits it.
using StringSetter = int (*)(ZOVASNCharString& string, const ZOVASNCBuffer& text, const ZOVASNObjectID& type);

struct InputCodeset {
    zov::UnitWidth width;
    StringSetter store;
};

template <int (ZOVASNCharString::*Set)(const ZOVASNCBuffer&)>
int storeWith(ZOVASNCharString& string, const ZOVASNCBuffer& text, const ZOVASNObjectID&) {
    return (string.*Set)(text);
}

int storeInFirstFit(ZOVASNCharString& string, const ZOVASNCBuffer& text, const ZOVASNObjectID&) {
    return string.set_value_IA5(text, true);
}

// Mail addresses are IA5String by definition (RFC 5280, 4.1.2.6; RFC 4524, 2.16).
template <int (ZOVASNCharString::*Set)(const ZOVASNCBuffer&)>
int storeMailOrWith(ZOVASNCharString& string, const ZOVASNCBuffer& text, const ZOVASNObjectID& type) {
    const bool isMail = type.is_equal(ZOVASNOID::VALUE_EmailAddress) || type.is_equal(ZOVASNOID::VALUE_rfc822Mailbox);
    return isMail ? string.set_value_IA5(text, false) : (string.*Set)(text);
}

constexpr InputCodeset kIA5{zov::kByteUnits, storeInFirstFit};
constexpr InputCodeset kUTF8{zov::kByteUnits, storeWith<&ZOVASNCharString::set_value_UTF8>};
constexpr InputCodeset kBMP{zov::kBmpUnits, storeWith<&ZOVASNCharString::set_value_BMP>};
constexpr InputCodeset kUniversal{zov::kUniversalUnits, storeWith<&ZOVASNCharString::set_value_Univ>};
constexpr InputCodeset kPkixIA5{zov::kByteUnits, storeMailOrWith<&ZOVASNCharString::set_value_ps_or_utf8>};
constexpr InputCodeset kPkixUTF8{zov::kByteUnits, storeMailOrWith<&ZOVASNCharString::set_value_UTF8>};

int appendAsIA5(NameText text, ZOVASNBuffer& out) {
    const ZOVASNCBuffer view(text.bytes());
    if (text.width() == zov::kBmpUnits) return zovasn_BMP2IA5(view, out);
    if (text.width() == zov::kUniversalUnits) return zovasn_U2IA5(view, out);
    return out.append(view);
}

/// Takes from `text` everything up to the first separator that is neither quoted nor escaped, and that separator.
NameText takePiece(NameText& text, unsigned char separator, const NameSyntax& syntax) {
    const NameText whole = text;
    bool inQuotes = false;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const char32_t c = whole[i];
        if (!inQuotes && c == separator) {
            text = whole.from(i + 1);
            return whole.first(i);
        }
        if (c == (inQuotes ? syntax.close_quote_mark : syntax.open_quote_mark)) {
            inQuotes = !inQuotes;
        } else if (c == syntax.quote_mark) {
            ++i;
        }
    }
    text = whole.from(whole.size());
    return whole;
}

int unquote(NameText text, const NameSyntax& syntax, ZOVASNBuffer& out) {
    text = text.withoutLeadingSpaces();
    out.reserve(text.bytes().size());
    // What follows `kept` is bare spaces, which go if nothing else comes.
    unsigned int kept = out.getLength();
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const bool isEscape = c == syntax.quote_mark;
        if (!isEscape && c == (inQuotes ? syntax.close_quote_mark : syntax.open_quote_mark)) {
            if (inQuotes) kept = out.getLength();
            inQuotes = !inQuotes;
            continue;
        }
        if (isEscape && ++i == text.size()) return ASN_VALUE_OVERFLOW;
        for (const unsigned char byte : text.from(i).first(1).bytes()) out.append(byte);
        if (isEscape || c != ' ') kept = out.getLength();
    }
    out.truncate(kept);
    return 0;
}

// An escaped or quoted marker is text: that is how a string which begins with one is printed, and how a caller makes
// outside text harmless.
bool startsWithBareMarker(NameText quoted, const NameSyntax& syntax) {
    constexpr unsigned char kMarker = ZOVASNAVA::hex_value_marker;
    quoted = quoted.withoutLeadingSpaces();
    return !quoted.empty() && quoted[0] == kMarker && syntax.quote_mark != kMarker && syntax.open_quote_mark != kMarker;
}

bool isHexValue(std::string_view digits) {
    const auto isDigit = [](char c) { return zov::hexDigitValue(c) >= 0; };
    return !digits.empty() && digits.size() % 2 == 0 && std::all_of(digits.begin(), digits.end(), isDigit);
}

/// False unless the digits spell exactly one element.
bool readHexValue(NameText digits, ZOVASNAny& value) {
    ZOVASNBuffer narrow;
    if (appendAsIA5(digits, narrow) != 0 || !isHexValue(zov::asText(narrow.bytes()))) return false;
    const ZOVBuffer der = ZOVUtility::hexStringToBinary(ZOVString(narrow));
    ZOVASNCBuffer rest(der.bytes());
    return value.read(rest) == 0 && rest.bytes().empty();
}

int setStringValue(ZOVASNAVA& ava, const ZOVASNCBuffer& text, const InputCodeset& codeset) {
    ZOVASNDirectoryString string;
    ZOV_RETURN_IF_ERROR(codeset.store(string, text, ava.type));
    return zov::copyInto(ava.value, string);
}

int parse(ZOVASNAVA& ava, zov::Bytes bytes, const InputCodeset& codeset) {
    const NameText text(bytes, codeset.width);
    const NameSyntax& syntax = ava.get_syntax_options();
    std::size_t cut = 0;
    while (cut < text.size() && text[cut] != syntax.attr_value_separator) ++cut;
    if (cut == text.size()) return ASN_X500_NO_AVA_SEP;
    const NameText quoted = text.from(cut + 1);
    if (quoted.empty()) return ASN_X500_NO_VALUE;

    ZOVASNBuffer typeText;
    bool isKeyword = false;
    ZOV_RETURN_IF_ERROR(appendAsIA5(text.first(cut), typeText));
    ZOV_RETURN_IF_ERROR(zov::parseAttributeType(typeText, syntax.oid_subident_separator, ava.type, isKeyword));

    ZOVASNBuffer valueText;
    ZOV_RETURN_IF_ERROR(unquote(quoted, syntax, valueText));
    if (!isKeyword && startsWithBareMarker(quoted, syntax) &&
        readHexValue(NameText(valueText.bytes(), codeset.width).from(1), ava.value)) {
        return 0;
    }
    return setStringValue(ava, valueText, codeset);
}

// A parsed child needs the separators of the levels above it too, or it would not escape them when it is printed.
// Only the separator of arcs stays behind.
NameSyntax syntaxForChildren(NameSyntax syntax) {
    syntax.oid_subident_separator = NameSyntax().oid_subident_separator;
    return syntax;
}

int parse(ZOVASNRDN& rdn, zov::Bytes bytes, const InputCodeset& codeset) {
    rdn.empty();
    const NameSyntax syntax = syntaxForChildren(rdn.get_syntax_options());
    for (NameText text(bytes, codeset.width); !text.empty();) {
        ZOVASNAVA& ava = *rdn.add_child();
        ava.set_syntax_options(syntax);
        if (const int status = parse(ava, takePiece(text, syntax.ava_separator, syntax).bytes(), codeset)) {
            rdn.empty();
            return status;
        }
    }
    return 0;
}

int parse(ZOVASNx500Name& name, bool storedOrder, zov::Bytes bytes, const InputCodeset& codeset) {
    name.empty();
    const NameSyntax syntax = syntaxForChildren(name.get_syntax_options());
    NameText text(bytes, codeset.width);
    if (!text.empty() && text[0] == syntax.rdn_separator) text = text.from(1);

    std::vector<NameText> pieces;
    while (!text.empty()) pieces.push_back(takePiece(text, syntax.rdn_separator, syntax));
    // They are all added first, because inserting each at the front would take quadratic time.
    const auto count = static_cast<unsigned int>(pieces.size());
    for (unsigned int i = 0; i < count; ++i) name.add_child()->set_syntax_options(syntax);

    for (unsigned int i = 0; i < count; ++i) {
        if (const int status = parse(*name[storedOrder ? i : count - 1 - i], pieces[i].bytes(), codeset)) {
            name.empty();
            return status;
        }
    }
    name.set_value_valid();
    return 0;
}

}  // namespace

int ZOVASNAVA::set_value_IA5(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kIA5); }
int ZOVASNAVA::set_value_UTF8(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kUTF8); }
int ZOVASNAVA::set_value_BMP(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kBMP); }
int ZOVASNAVA::set_value_Univ(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kUniversal); }

int ZOVASNAVA::set_value_b6404(const ZOVASNCBuffer& text, bool asUTF8) {
    return parse(*this, text.bytes(), asUTF8 ? kPkixUTF8 : kPkixIA5);
}

int ZOVASNAVA::unquote_IA5(ZOVASNCBuffer& in, ZOVASNBuffer& out) const {
    return unquote(NameText(in.bytes()), syntax_, out);
}

int ZOVASNAVA::unquote_UTF8(ZOVASNCBuffer& in, ZOVASNBuffer& out) const { return unquote_IA5(in, out); }

int ZOVASNAVA::unquote_BMP(ZOVASNCBuffer& in, ZOVASNBuffer& out) const {
    return unquote(NameText(in.bytes(), zov::kBmpUnits), syntax_, out);
}

int ZOVASNAVA::unquote_Univ(ZOVASNCBuffer& in, ZOVASNBuffer& out) const {
    return unquote(NameText(in.bytes(), zov::kUniversalUnits), syntax_, out);
}

int ZOVASNRDN::set_value_IA5(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kIA5); }
int ZOVASNRDN::set_value_UTF8(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kUTF8); }
int ZOVASNRDN::set_value_BMP(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kBMP); }
int ZOVASNRDN::set_value_Univ(const ZOVASNCBuffer& text) { return parse(*this, text.bytes(), kUniversal); }

int ZOVASNx500Name::set_value_IA5(const ZOVASNCBuffer& text) {
    return parse(*this, rdn_bigendian_, text.bytes(), kIA5);
}

int ZOVASNx500Name::set_value_UTF8(const ZOVASNCBuffer& text) {
    return parse(*this, rdn_bigendian_, text.bytes(), kUTF8);
}

int ZOVASNx500Name::set_value_BMP(const ZOVASNCBuffer& text) {
    return parse(*this, rdn_bigendian_, text.bytes(), kBMP);
}

int ZOVASNx500Name::set_value_Univ(const ZOVASNCBuffer& text) {
    return parse(*this, rdn_bigendian_, text.bytes(), kUniversal);
}

int ZOVASNx500Name::set_value_C(const ZOVASNCBuffer& text, char substitute) {
    ZOVASNBuffer ia5;
    for (const unsigned char c : text.bytes()) ia5.append(c < 0x80 ? c : toIA5(substitute));
    return set_value_IA5(ia5);
}

int ZOVASNx500Name::set_value_C(const char* text, char substitute) {
    return set_value_C(ZOVASNCBuffer(zov::asBytes(zov::textOf(text))), substitute);
}
