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
#include <optional>
#include <vector>

namespace {

using zov::NameSyntax;
using zov::NameText;

/// Stores the unquoted text of a value as the string type that suits it.
using StringSetter = int (*)(ZOVASNCharString& string, const ZOVASNCBuffer& text, const ZOVASNObjectID& type);

/// Appends the characters that UTF-8 bytes spell, in the units of the text; ASN_CANT_CONVERT if it cannot.
using Speller = int (*)(const ZOVASNCBuffer& utf8, ZOVASNBuffer& out);

struct InputCodeset {
    zov::UnitWidth width;
    StringSetter store;
    Speller spell;
    /// Whether the text is UTF-8, so that spelled bytes simply join it, and the value they make must be UTF-8.
    bool isUtf8 = false;
    /// For Latin-1 text: the code set in which a value is read again when its pairs spell what Latin-1 lacks.
    const InputCodeset* wider = nullptr;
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

// UTF8String is the string type for new names (RFC 5280, 4.1.2.4). The value is stored as the UTF-8 form of the same
// setter stores it, so that characters which Latin-1 lacks make the same value there as in UTF-8 text.
template <StringSetter StoreUtf8>
int storeAsUtf8(ZOVASNCharString& string, const ZOVASNCBuffer& universal, const ZOVASNObjectID& type) {
    ZOVASNBuffer utf8;
    ZOV_RETURN_IF_ERROR(zovasn_U2UTF8(universal, utf8));
    return StoreUtf8(string, utf8, type);
}

int appendBytes(const ZOVASNCBuffer& bytes, ZOVASNBuffer& out) { return out.append(bytes); }

constexpr StringSetter kStoreUtf8 = storeWith<&ZOVASNCharString::set_value_UTF8>;
constexpr StringSetter kStorePkixUtf8 = storeMailOrWith<&ZOVASNCharString::set_value_UTF8>;

constexpr InputCodeset kLatin1Widened{zov::kUniversalUnits, storeAsUtf8<kStoreUtf8>, zovasn_UTF82U};
constexpr InputCodeset kPkixLatin1Widened{zov::kUniversalUnits, storeAsUtf8<kStorePkixUtf8>, zovasn_UTF82U};
constexpr InputCodeset kIA5{zov::kByteUnits, storeInFirstFit, zovasn_UTF82IA5, false, &kLatin1Widened};
constexpr InputCodeset kUTF8{zov::kByteUnits, kStoreUtf8, appendBytes, true};
constexpr InputCodeset kBMP{zov::kBmpUnits, storeWith<&ZOVASNCharString::set_value_BMP>, zovasn_UTF82BMP};
constexpr InputCodeset kUniversal{zov::kUniversalUnits, storeWith<&ZOVASNCharString::set_value_Univ>, zovasn_UTF82U};
constexpr InputCodeset kPkixIA5{zov::kByteUnits, storeMailOrWith<&ZOVASNCharString::set_value_ps_or_utf8>,
                                zovasn_UTF82IA5, false, &kPkixLatin1Widened};
constexpr InputCodeset kPkixUTF8{zov::kByteUnits, kStorePkixUtf8, appendBytes, true};

int appendAsIA5(NameText text, ZOVASNBuffer& out) {
    const ZOVASNCBuffer view(text.bytes());
    if (text.width() == zov::kBmpUnits) return zovasn_BMP2IA5(view, out);
    if (text.width() == zov::kUniversalUnits) return zovasn_U2IA5(view, out);
    return out.append(view);
}

/// The byte that a quote mark and two hexadecimal digits at `i` spell (RFC 4514, 3; RFC 2253, 3), if they are there.
std::optional<unsigned char> hexPairAt(NameText text, std::size_t i, const NameSyntax& syntax) {
    if (i + 2 >= text.size() || text[i] != syntax.quote_mark) return std::nullopt;
    const auto digit = [&](std::size_t at) {
        return text[at] < 0x80 ? zov::hexDigitValue(static_cast<char>(text[at])) : -1;
    };
    const int high = digit(i + 1);
    const int low = digit(i + 2);
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<unsigned char>(high << 4 | low);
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
        // A pair is an escape even where the quote mark also opens quotes, as it does in a lone RDN, because that is
        // how the value is read.
        if (hexPairAt(whole, i, syntax)) {
            i += 2;
        } else if (c == (inQuotes ? syntax.close_quote_mark : syntax.open_quote_mark)) {
            inQuotes = !inQuotes;
        } else if (c == syntax.quote_mark) {
            ++i;
        }
    }
    text = whole.from(whole.size());
    return whole;
}

// The bytes that pairs spell are UTF-8 (RFC 4514, 3). The characters that they make join the value as if they had been
// written there; one character may take several pairs, so a whole run is spelled at once.
int unquote(NameText text, const NameSyntax& syntax, const InputCodeset& codeset, ZOVASNBuffer& out) {
    text = text.withoutLeadingSpaces();
    out.reserve(text.bytes().size());
    const unsigned int start = out.getLength();
    // What follows `kept` is bare spaces, which go if nothing else comes.
    unsigned int kept = start;
    bool inQuotes = false;
    bool spelled = false;
    ZOVASNBuffer utf8;
    for (std::size_t i = 0; i < text.size();) {
        if (hexPairAt(text, i, syntax)) {
            utf8.clear();
            for (; const auto byte = hexPairAt(text, i, syntax); i += 3) utf8.append(*byte);
            ZOV_RETURN_IF_ERROR(codeset.spell(utf8, out));
            kept = out.getLength();
            spelled = true;
            continue;
        }
        const char32_t c = text[i];
        const bool isEscape = c == syntax.quote_mark;
        if (!isEscape && c == (inQuotes ? syntax.close_quote_mark : syntax.open_quote_mark)) {
            if (inQuotes) kept = out.getLength();
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        if (isEscape && ++i == text.size()) return ASN_VALUE_OVERFLOW;
        for (const unsigned char byte : text.from(i).first(1).bytes()) out.append(byte);
        if (isEscape || c != ' ') kept = out.getLength();
        ++i;
    }
    out.truncate(kept);
    // Bytes written out may join the spelled ones, so it is the whole value that must be UTF-8.
    if (spelled && codeset.isUtf8) {
        ZOVASNBuffer universal;
        if (zovasn_UTF82U(ZOVASNCBuffer(out.bytes().subspan(start)), universal) != 0) return ASN_CANT_CONVERT;
    }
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
    const InputCodeset* reading = &codeset;
    int status = unquote(quoted, syntax, codeset, valueText);
    ZOVASNBuffer widened;
    if (status == ASN_CANT_CONVERT && codeset.wider) {
        // Each Latin-1 byte is the character of the same number, so the text keeps its meaning in wider units.
        reading = codeset.wider;
        ZOV_RETURN_IF_ERROR(zovasn_IA52U(ZOVASNCBuffer(quoted.bytes()), widened));
        valueText.clear();
        status = unquote(NameText(widened.bytes(), reading->width), syntax, *reading, valueText);
    }
    ZOV_RETURN_IF_ERROR(status);
    if (!isKeyword && startsWithBareMarker(quoted, syntax) &&
        readHexValue(NameText(valueText.bytes(), reading->width).from(1), ava.value)) {
        return 0;
    }
    return setStringValue(ava, valueText, *reading);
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
    return unquote(NameText(in.bytes()), syntax_, kIA5, out);
}

int ZOVASNAVA::unquote_UTF8(ZOVASNCBuffer& in, ZOVASNBuffer& out) const {
    return unquote(NameText(in.bytes()), syntax_, kUTF8, out);
}

int ZOVASNAVA::unquote_BMP(ZOVASNCBuffer& in, ZOVASNBuffer& out) const {
    return unquote(NameText(in.bytes(), zov::kBmpUnits), syntax_, kBMP, out);
}

int ZOVASNAVA::unquote_Univ(ZOVASNCBuffer& in, ZOVASNBuffer& out) const {
    return unquote(NameText(in.bytes(), zov::kUniversalUnits), syntax_, kUniversal, out);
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
