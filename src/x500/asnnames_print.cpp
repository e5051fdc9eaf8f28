// Distinguished names to text.

#include "internal/asn1/ber.h"
#include "x500/attribute.h"
#include "x500/nametext.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>
#include <zov/x500/asnnames.h>

#include <algorithm>

namespace {

using zov::NameSyntax;
using zov::NameText;

constexpr char kSource[] = "asnnames";

struct OutputCodeset {
    int (ZOVASNCharString::*convert)(ZOVASNBuffer&) const;
    zov::UnitWidth width;
    /// Whether the quote mark 0 selects quoting in place of escapes.
    bool mayQuote;
};

constexpr OutputCodeset kIA5{&ZOVASNCharString::get_value_IA5, zov::kByteUnits, false};
constexpr OutputCodeset kUTF8{&ZOVASNCharString::get_value_UTF8, zov::kByteUnits, true};
constexpr OutputCodeset kVisible{&ZOVASNCharString::get_value_visible, zov::kByteUnits, true};
constexpr OutputCodeset kBMP{&ZOVASNCharString::get_value_BMP, zov::kBmpUnits, false};
constexpr OutputCodeset kUniversal{&ZOVASNCharString::get_value_Univ, zov::kUniversalUnits, false};

constexpr NameSyntax kRfc2253Syntax{.rdn_separator = ',', .ava_separator = '+'};
constexpr NameSyntax kQuotedSyntax{.rdn_separator = ',', .ava_separator = '+', .quote_mark = 0};

struct RdnLayout {
    bool storedOrder;
    bool leadingSeparator;
};

bool isQuote(char32_t c, const NameSyntax& syntax) {
    return c == syntax.open_quote_mark || c == syntax.close_quote_mark;
}

// With the separators of RFC 2253, these are the characters of its section 2.4.
bool isSpecial(char32_t c, const NameSyntax& syntax) {
    return isQuote(c, syntax) || c == syntax.quote_mark || c == syntax.ava_separator || c == syntax.rdn_separator ||
           c == syntax.attr_value_separator || c == '<' || c == '>' || c == ';';
}

class Printer {
public:
    /// With `imposed`, the options that the objects hold are ignored.
    Printer(ZOVASNBuffer& out, const OutputCodeset& codeset, const NameSyntax* imposed = nullptr)
        : out_(out), codeset_(codeset), imposed_(imposed) {}

    /// Appends all of the text or none of it.
    template <class... Subject>
    int print(const Subject&... subject) {
        const unsigned int length = out_.getLength();
        const int status = append(subject...);
        if (status != 0) out_.truncate(length);
        return status;
    }

    void appendValueText(NameText text, const NameSyntax& syntax) {
        if (text.empty()) return;
        if (codeset_.mayQuote && syntax.quote_mark == 0) {
            appendQuoted(text, syntax);
        } else {
            appendEscaped(text, syntax);
        }
    }

private:
    int append(const ZOVASNx500Name& name, RdnLayout layout) {
        if (!name.is_present()) return ASN_VALUE_NOT_SET;
        const unsigned char separator = syntaxOf(name).rdn_separator;
        const unsigned int count = name.size();
        if (count == 0) put(separator);
        for (unsigned int i = 0; i < count; ++i) {
            if (i > 0 || layout.leadingSeparator) put(separator);
            ZOV_RETURN_IF_ERROR(append(*name[layout.storedOrder ? i : count - 1 - i]));
        }
        return 0;
    }

    int append(const ZOVASNRDN& rdn) {
        if (!rdn.is_present()) return ASN_VALUE_NOT_SET;
        for (unsigned int i = 0; i < rdn.size(); ++i) {
            if (i > 0) put(syntaxOf(rdn).ava_separator);
            ZOV_RETURN_IF_ERROR(append(*rdn[i]));
        }
        return 0;
    }

    int append(const ZOVASNAVA& ava) {
        ZOV_RETURN_IF_ERROR(appendType(ava.type));
        put(syntaxOf(ava).attr_value_separator);
        return appendValue(ava.value, syntaxOf(ava));
    }

    int appendType(const ZOVASNObjectID& type) {
        if (const std::string_view keyword = zov::attributeKeyword(type); !keyword.empty()) {
            put(NameText(zov::asBytes(keyword)));
            return 0;
        }
        ZOVASNBuffer text;
        if (type.display_name_printable(text) != 0) ZOV_RETURN_IF_ERROR(type.display_printable(text));
        put(NameText(text.bytes()));
        return 0;
    }

    int appendValue(const ZOVASNAny& value, const NameSyntax& syntax) {
        if (const auto plain = zov::plainText(value)) {
            appendValueText(NameText(*plain), syntax);
            return 0;
        }
        ZOVASNDirectoryString string;
        if (!zov::readDirectoryString(value, string)) return appendHexValue(value);
        ZOVASNBuffer text;
        ZOV_RETURN_IF_ERROR((string.*codeset_.convert)(text));
        appendValueText(NameText(text.bytes(), codeset_.width), syntax);
        return 0;
    }

    int appendHexValue(const ZOVASNAny& value) {
        ZOVASNBuffer der;
        ZOV_RETURN_IF_ERROR(value.write(der));
        put(ZOVASNAVA::hex_value_marker);
        put(NameText(zov::asBytes(ZOVUtility::binaryToHexString(der).view())));
        return 0;
    }

    void appendEscaped(NameText text, const NameSyntax& syntax) {
        // Parsing trims outer spaces, so every one of them is escaped.
        const std::size_t start = text.size() - text.withoutLeadingSpaces().size();
        std::size_t end = text.size();
        while (end > start && text[end - 1] == ' ') --end;

        if (text[0] == ZOVASNAVA::hex_value_marker) put(syntax.quote_mark);
        std::size_t copied = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i >= start && i < end && !isSpecial(text[i], syntax)) continue;
            put(text.first(i).from(copied));
            put(syntax.quote_mark);
            copied = i;
        }
        put(text.from(copied));
    }

    void appendQuoted(NameText text, const NameSyntax& syntax) {
        const zov::Bytes bytes = text.bytes();
        const auto needsQuotes = [&](unsigned char c) { return isQuote(c, syntax) || c == '\\'; };
        if (std::none_of(bytes.begin(), bytes.end(), needsQuotes)) return put(text);
        put(syntax.open_quote_mark);
        for (const unsigned char c : bytes) {
            if (isQuote(c, syntax)) put('\\');
            put(c);
        }
        put(syntax.close_quote_mark);
    }

    void put(unsigned char c) {
        for (unsigned int i = 1; i < codeset_.width; ++i) out_.append(static_cast<unsigned char>(0));
        out_.append(c);
    }

    /// Text in the output code set, or in IA5.
    void put(NameText text) {
        if (text.width() == codeset_.width) {
            out_.append(text.bytes());
        } else {
            for (const unsigned char c : text.bytes()) put(c);
        }
    }

    template <class Holder>
    const NameSyntax& syntaxOf(const Holder& holder) const {
        return imposed_ ? *imposed_ : holder.get_syntax_options();
    }

    ZOVASNBuffer& out_;
    const OutputCodeset& codeset_;
    const NameSyntax* imposed_;
};

/// Throws what copying the name through its DER would, without the cost of the copy.
void requireEncoding(const ZOVASNx500Name& name) {
    ZOVASNBuffer der;
    ZOV_CHECK_ASN(name.write(der));
    const zov::BerCursor<> written(der.bytes());
    if (written.atEnd()) ZOV_THROW(ZOVASNException, ASN_NO_MORE_DATA);
    if (!written.nextIs(zov::kSequenceIdentifier)) ZOV_THROW(ZOVASNException, ASN_WRONG_TYPE);
}

ZOVASNBuffer printOrThrow(const ZOVASNx500Name& name, const NameSyntax& syntax, bool storedOrder,
                          ZOVASNStrRepType representation) {
    if (representation != ZOV_UTF8_STRING && representation != ZOV_VISIBLE_STRING) {
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    }
    constexpr unsigned int kUsualLength = 256;
    ZOVASNBuffer text(kUsualLength, ASN_NORMAL);
    Printer printer(text, representation == ZOV_UTF8_STRING ? kUTF8 : kVisible, &syntax);
    ZOV_CHECK_ASN(printer.print(name, RdnLayout{storedOrder, false}));
    return text;
}

// The hexadecimal pairs of RFC 2253, 2.4. NUL is among them, so that it cannot cut a C string short.
ZOVString escapeNonAscii(const ZOVASNBuffer& text) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const unsigned char byte : text.bytes()) {
        if (byte != 0 && byte < 0x80) {
            escaped += static_cast<char>(byte);
        } else {
            escaped += {'\\', kDigits[byte >> 4], kDigits[byte & 15]};
        }
    }
    return escaped;
}

}  // namespace

int ZOVASNAVA::get_value_IA5(ZOVASNBuffer& out) const { return Printer(out, kIA5).print(*this); }
int ZOVASNAVA::get_value_UTF8(ZOVASNBuffer& out) const { return Printer(out, kUTF8).print(*this); }
int ZOVASNAVA::get_value_visible(ZOVASNBuffer& out) const { return Printer(out, kVisible).print(*this); }
int ZOVASNAVA::get_value_BMP(ZOVASNBuffer& out) const { return Printer(out, kBMP).print(*this); }
int ZOVASNAVA::get_value_Univ(ZOVASNBuffer& out) const { return Printer(out, kUniversal).print(*this); }

void ZOVASNAVA::quote_UTF8_vis(const ZOVASNCBuffer& text, ZOVASNBuffer& out) const {
    Printer(out, kUTF8).appendValueText(NameText(text.bytes()), syntax_);
}

int ZOVASNRDN::get_value_IA5(ZOVASNBuffer& out) const { return Printer(out, kIA5).print(*this); }
int ZOVASNRDN::get_value_UTF8(ZOVASNBuffer& out) const { return Printer(out, kUTF8).print(*this); }
int ZOVASNRDN::get_value_visible(ZOVASNBuffer& out) const { return Printer(out, kVisible).print(*this); }
int ZOVASNRDN::get_value_BMP(ZOVASNBuffer& out) const { return Printer(out, kBMP).print(*this); }
int ZOVASNRDN::get_value_Univ(ZOVASNBuffer& out) const { return Printer(out, kUniversal).print(*this); }

int ZOVASNx500Name::get_value_IA5(ZOVASNBuffer& out) const {
    return Printer(out, kIA5).print(*this, RdnLayout{rdn_bigendian_, leading_rdn_separator_});
}

int ZOVASNx500Name::get_value_UTF8(ZOVASNBuffer& out) const {
    return Printer(out, kUTF8).print(*this, RdnLayout{rdn_bigendian_, leading_rdn_separator_});
}

int ZOVASNx500Name::get_value_visible(ZOVASNBuffer& out) const {
    return Printer(out, kVisible).print(*this, RdnLayout{rdn_bigendian_, leading_rdn_separator_});
}

int ZOVASNx500Name::get_value_BMP(ZOVASNBuffer& out) const {
    return Printer(out, kBMP).print(*this, RdnLayout{rdn_bigendian_, leading_rdn_separator_});
}

int ZOVASNx500Name::get_value_Univ(ZOVASNBuffer& out) const {
    return Printer(out, kUniversal).print(*this, RdnLayout{rdn_bigendian_, leading_rdn_separator_});
}

ZOVString ZOVASNx500Name::getRFC2253StringNC(bool storedOrder, const ZOVASNStrRepType& representation) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getRFC2253StringNC");
    set_rdn_bigendian(storedOrder);
    set_leading_rdn_separator(false);
    set_rdn_separator_IA5(kRfc2253Syntax.rdn_separator);
    set_ava_separator_IA5(kRfc2253Syntax.ava_separator);
    return escapeNonAscii(printOrThrow(*this, syntax_, storedOrder, representation));
}

ZOVString ZOVASNx500Name::getRFC2253String(bool storedOrder, const ZOVASNStrRepType& representation) const {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getRFC2253String");
    requireEncoding(*this);
    {
        // The printing goes by one name in traces, whichever operation asks for it.
        ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getRFC2253StringNC");
        return escapeNonAscii(printOrThrow(*this, kRfc2253Syntax, storedOrder, representation));
    }
}

ZOVString ZOVASNx500Name::getQuotedString(bool storedOrder, const ZOVASNStrRepType& representation) const {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "getQuotedString");
    ZOVASNx500Name copy;
    ZOVASNUtility::asncpy(copy, *this);
    return ZOVString(printOrThrow(copy, kQuotedSyntax, storedOrder, representation));
}
