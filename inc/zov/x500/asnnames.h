// X.500 distinguished names (RFC 5280, 4.1.2.4): their structure, their text forms and their comparison.
//
// Operations that return an int give 0 or an ASN code. The get_value_* operations append to their buffer and leave it
// as it was when they fail. BMP and Universal text has two and four bytes a character, the most significant first.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asntemplates.h>
#include <zov/runtime/zovstring.h>

#include <cstddef>

/// The character set of a name's text.
enum ZOVASNStrRepType : int {
    ZOV_C_STRING = 0,
    ZOV_VISIBLE_STRING = 1,
    ZOV_IA5_STRING = 2,
    ZOV_BMP_STRING = 3,
    ZOV_UNIV_STRING = 4,
    ZOV_UTF8_STRING = 5,
};

namespace zov {

/// The IA5 characters that punctuate the text of a name.
struct NameSyntax {
    unsigned char rdn_separator = '/';
    unsigned char ava_separator = ',';
    unsigned char attr_value_separator = '=';
    /// The escape character. With 0, UTF-8 and visible output quotes values instead.
    unsigned char quote_mark = '\\';
    unsigned char open_quote_mark = '"';
    unsigned char close_quote_mark = '"';
    /// Between the arcs of a dotted type given to an AVA. Output always uses '.'.
    unsigned char oid_subident_separator = '.';
};

/// The syntax options that an AVA, an RDN and a name each hold.
///
/// Every setter returns 0 and hands all of the object's options down to the children that it has at that moment. A
/// child that is added or decoded later starts with its own defaults. A native character outside ASCII becomes 0xFF.
template <class Holder>
class ZOV_API NameSyntaxOptions {
public:
    int set_rdn_separator_IA5(unsigned char c) { return set(syntax_.rdn_separator, c); }
    int set_ava_separator_IA5(unsigned char c) { return set(syntax_.ava_separator, c); }
    int set_attr_value_separator_IA5(unsigned char c) { return set(syntax_.attr_value_separator, c); }
    int set_quote_mark_IA5(unsigned char c) { return set(syntax_.quote_mark, c); }
    int set_open_quote_mark_IA5(unsigned char c) { return set(syntax_.open_quote_mark, c); }
    int set_close_quote_mark_IA5(unsigned char c) { return set(syntax_.close_quote_mark, c); }
    int set_oid_subident_separator_IA5(unsigned char c) { return set(syntax_.oid_subident_separator, c); }

    int set_rdn_separator(char c) { return set_rdn_separator_IA5(toIA5(c)); }
    int set_ava_separator(char c) { return set_ava_separator_IA5(toIA5(c)); }
    int set_attr_value_separator(char c) { return set_attr_value_separator_IA5(toIA5(c)); }
    int set_quote_mark(char c) { return set_quote_mark_IA5(toIA5(c)); }
    int set_open_quote_mark(char c) { return set_open_quote_mark_IA5(toIA5(c)); }
    int set_close_quote_mark(char c) { return set_close_quote_mark_IA5(toIA5(c)); }
    int set_oid_subident_separator(char c) { return set_oid_subident_separator_IA5(toIA5(c)); }

    const NameSyntax& get_syntax_options() const noexcept { return syntax_; }
    /// All seven options at once.
    int set_syntax_options(const NameSyntax& syntax) { return set(syntax_, syntax); }

protected:
    static constexpr unsigned char toIA5(char c) noexcept {
        const auto code = static_cast<unsigned char>(c);
        return code < 0x80 ? code : 0xFF;
    }

    NameSyntax syntax_;

private:
    template <class Option>
    int set(Option& option, Option value) {
        option = value;
        if constexpr (requires(Holder & holder) { holder.propagate_syntax_options(); }) {
            static_cast<Holder*>(this)->propagate_syntax_options();
        }
        return 0;
    }
};

}  // namespace zov

/// AttributeTypeAndValue ::= SEQUENCE { type OBJECT IDENTIFIER, value ANY }
///
/// Its text is the type, '=' and the value. The type is a dotted identifier or one of the case-sensitive keywords C, O,
/// OU, CN, L, ST, S, T, POSTALCODE, MAIL, EMAIL, DC, UID, DNQ, GIVENNAME, INITIALS, GENERATION, STREET, SERIALNUMBER.
class ZOV_API ZOVASNAVA : public ZOVASNSequence, public zov::NameSyntaxOptions<ZOVASNAVA> {
public:
    /// Starts a value that is given as hexadecimal DER.
    static constexpr unsigned char hex_value_marker = '#';

    explicit ZOVASNAVA(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNAVA() override;

    /// A directory string comes out escaped, any other value as '#' and its DER in hexadecimal.
    int get_value_IA5(ZOVASNBuffer& out) const;
    int get_value_UTF8(ZOVASNBuffer& out) const;
    int get_value_visible(ZOVASNBuffer& out) const;
    int get_value_BMP(ZOVASNBuffer& out) const;
    int get_value_Univ(ZOVASNBuffer& out) const;
    /// Appends the text of a value, escaped or, if the quote mark is 0, quoted.
    void quote_UTF8_vis(const ZOVASNCBuffer& text, ZOVASNBuffer& out) const;

    /// After a dotted type, a bare '#' and the hexadecimal digits of one element give that element. Any other value
    /// becomes a string of the text's own type; for IA5 text, the first that fits of PrintableString, TeletexString and
    /// UTF8String, and UTF8String if escaped pairs spell a character beyond Latin-1. After a failure, type and value
    /// are in no defined state.
    int set_value_IA5(const ZOVASNCBuffer& text);
    int set_value_UTF8(const ZOVASNCBuffer& text);
    int set_value_BMP(const ZOVASNCBuffer& text);
    int set_value_Univ(const ZOVASNCBuffer& text);
    /// Picks the string type as RFC 5280 asks: IA5String for a mail address; otherwise UTF8String for UTF-8 text, and
    /// PrintableString or else UTF8String for IA5 text.
    int set_value_b6404(const ZOVASNCBuffer& text, bool asUTF8);

    /// Append the text of a value without its quotes, escapes and bare outer spaces. An escape covers one character,
    /// or two hexadecimal digits that give a byte; those bytes spell UTF-8 (RFC 4514, 3), whose characters join the
    /// text in its own units. With nothing to cover, the result is ASN_VALUE_OVERFLOW; bytes that spell no UTF-8, or a
    /// character that the units cannot hold, give ASN_CANT_CONVERT.
    int unquote_IA5(ZOVASNCBuffer& in, ZOVASNBuffer& out) const;
    int unquote_UTF8(ZOVASNCBuffer& in, ZOVASNBuffer& out) const;
    int unquote_BMP(ZOVASNCBuffer& in, ZOVASNBuffer& out) const;
    int unquote_Univ(ZOVASNCBuffer& in, ZOVASNBuffer& out) const;

    /// By type, then by value. Directory strings compare without regard to their string type, case, insignificant
    /// spaces and invisible characters (after RFC 4518, without normalisation); anything else by its DER.
    static int compare(const ZOVASNAVA& a, const ZOVASNAVA& b);

    ZOVASNObjectID type{ASN_NORMAL};
    ZOVASNAny value{ASN_NORMAL};
};

/// RelativeDistinguishedName ::= SET OF AttributeTypeAndValue
///
/// On its own, an RDN starts with the backslash as its open and close quote marks.
class ZOV_API ZOVASNRDN : public ZOVASNSetOf<ZOVASNAVA>, public zov::NameSyntaxOptions<ZOVASNRDN> {
public:
    explicit ZOVASNRDN(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRDN() override;

    /// Gives every AVA this RDN's options.
    void propagate_syntax_options();

    /// The AVAs in stored order, with the AVA separator between them.
    int get_value_IA5(ZOVASNBuffer& out) const;
    int get_value_UTF8(ZOVASNBuffer& out) const;
    int get_value_visible(ZOVASNBuffer& out) const;
    int get_value_BMP(ZOVASNBuffer& out) const;
    int get_value_Univ(ZOVASNBuffer& out) const;

    /// Replace all AVAs by those of the text. A failure leaves none.
    int set_value_IA5(const ZOVASNCBuffer& text);
    int set_value_UTF8(const ZOVASNCBuffer& text);
    int set_value_BMP(const ZOVASNCBuffer& text);
    int set_value_Univ(const ZOVASNCBuffer& text);

    /// By the number of AVAs, then AVA by AVA in stored order.
    static int compare(const ZOVASNRDN& a, const ZOVASNRDN& b);

private:
    // Nearly every RDN has one AVA, which then lives here.
    zov::ElementRoomFor<ZOVASNAVA> firstAva_;
};

/// Name ::= SEQUENCE OF RelativeDistinguishedName
///
/// A new name is present, has no RDN and uses the OSF syntax.
class ZOV_API ZOVASNx500Name : public ZOVASNSequenceOf<ZOVASNRDN>, public zov::NameSyntaxOptions<ZOVASNx500Name> {
public:
    explicit ZOVASNx500Name(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNx500Name() override;

    ZOV_ASN_IDENTITY();

    using ZOVASNObject::get_parent;
    /// Returns 0 and leaves `parent` alone.
    int get_parent(ZOVASNx500Name& parent);

    /// Whether text lists the RDNs in stored order, or the last one first.
    int set_rdn_bigendian(bool storedOrder);
    /// Whether printed text starts with an RDN separator. Parsing skips one in either case.
    int set_leading_rdn_separator(bool leading);
    /// /C=US/O=Example/CN=A,UID=b
    int set_syntax_OSF();
    /// CN=A+UID=b;O=Example;C=US
    int set_syntax_1779();
    /// Gives every RDN and AVA this name's options.
    void propagate_syntax_options();

    /// Each level is printed with the options that it holds. A name without RDNs is one RDN separator.
    int get_value_IA5(ZOVASNBuffer& out) const;
    int get_value_UTF8(ZOVASNBuffer& out) const;
    int get_value_visible(ZOVASNBuffer& out) const;
    int get_value_BMP(ZOVASNBuffer& out) const;
    int get_value_Univ(ZOVASNBuffer& out) const;

    /// The RFC 2253 text, whatever options the name holds, with NUL and the bytes above 0x7F as \hh. `storedOrder`
    /// false gives the RFC's order. `representation` is ZOV_UTF8_STRING or ZOV_VISIBLE_STRING; any other throws
    /// ZOVException with ZOV_ERR_INVALID_ARGUMENT. A name that cannot be encoded or converted throws ZOVASNException.
    ZOVString getRFC2253String(bool storedOrder, const ZOVASNStrRepType& representation) const;
    /// The same with the name's own quote marks. The order and the separators of RFC 2253 stay set on the name.
    ZOVString getRFC2253StringNC(bool storedOrder, const ZOVASNStrRepType& representation);
    /// As getRFC2253String, but only a value with a double quote or a backslash is marked, by quoting it. Commas stay
    /// bare, so the text is for display and must never be parsed.
    ZOVString getQuotedString(bool storedOrder, const ZOVASNStrRepType& representation) const;

    /// Replace all RDNs by those of the text, read with the name's options. A failure leaves none.
    int set_value_IA5(const ZOVASNCBuffer& text);
    int set_value_UTF8(const ZOVASNCBuffer& text);
    int set_value_BMP(const ZOVASNCBuffer& text);
    int set_value_Univ(const ZOVASNCBuffer& text);
    /// As set_value_IA5, with `substitute` in place of every character outside ASCII.
    int set_value_C(const ZOVASNCBuffer& text, char substitute);
    int set_value_C(const char* text, char substitute);

    /// By the number of RDNs, then RDN by RDN in stored order; 0 means that the names match (RFC 5280, 7.1).
    ///
    /// A value with a code point unassigned in Unicode 3.2 matches nothing, not even itself, so this is no ordering
    /// for a map or a sort. Index names by matching_hash instead.
    static int compare(const ZOVASNx500Name& a, const ZOVASNx500Name& b);
    /// The same number for any two names that compare equal; unequal names may share one, so confirm with compare.
    /// Like compare, it follows the T.61 switch. It is for tables in memory and may change between releases.
    std::size_t matching_hash() const;

private:
    bool rdn_bigendian_ = true;
    bool leading_rdn_separator_ = true;
};
