// The character string types.
//
// A string holds its content octets as they are encoded, and its tag names their code set (see asncodeset.h).
#pragma once

#include <zov/asn1/asncodeset.h>
#include <zov/asn1/asnprimitive.h>

#include <optional>

/// A getter appends the value, or the DEFAULT of an absent string, in the code set that it names. It fails with
/// ASN_VALUE_NOT_SET or ASN_CANT_CONVERT.
///
/// A setter stores content that is already in the code set that it names, without checking it. A code set that the
/// class does not accept gives ASN_CODESET_NOT_PERMITTED. A setter or conversion that fails changes nothing.
class ZOV_API ZOVASNCharString : public ZOVASNOctetString {
public:
    explicit ZOVASNCharString(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNOctetString(security) {}

    bool is_polymorphic() const override { return true; }
    /// As set_codeset: a tag that is no accepted code set is ignored.
    void set_tag(unsigned int tag) override;

    virtual bool check_accepted_codeset(unsigned int codeset) const = 0;
    /// Whether the class tries this code set first when it has the choice.
    virtual bool check_preferred_codeset(unsigned int codeset) const { return check_accepted_codeset(codeset); }
    /// Relabels the content without converting it.
    virtual int set_codeset(unsigned int codeset);

    /// Native text, which is ASCII. The getter puts `substitute` in place of any other byte in `out`; if that is 0, it
    /// cuts `out` before the first such byte and fails. The setters choose the code set, as set_value_IA5 does.
    virtual int get_value_C(ZOVASNBuffer& out, char substitute) const;
    virtual int set_value_C(const char* text);
    virtual int set_value_C(const ZOVASNCBuffer& text);

    /// Stores Latin-1 text as PrintableString if it is one, else as UTF8String, else as UniversalString.
    virtual int set_value_ps_or_utf8(const ZOVASNCBuffer& text);

    /// With `chooseCodeset`, Latin-1 text is converted to the first code set that can hold it: among the preferred
    /// ones, then among the accepted ones, in the order Printable, T.61, Visible, IA5, BMP, UTF-8, Universal.
    virtual int get_value_IA5(ZOVASNBuffer& out) const;
    virtual int set_value_IA5(const char* text, bool chooseCodeset);
    virtual int set_value_IA5(const ZOVASNCBuffer& text, bool chooseCodeset);

    virtual int get_value_printable(ZOVASNBuffer& out) const;
    virtual int set_value_printable(const char* text);
    virtual int set_value_printable(const ZOVASNCBuffer& text);

    virtual int get_value_visible(ZOVASNBuffer& out) const;
    virtual int set_value_visible(const char* text);
    virtual int set_value_visible(const ZOVASNCBuffer& text);

    virtual int get_value_T61(ZOVASNBuffer& out) const;
    virtual int set_value_T61(const char* text);
    virtual int set_value_T61(const ZOVASNCBuffer& text);

    /// Arrays of units are in host order and end with 0; buffers are big-endian.
    virtual int get_value_BMP(ZOVASNBuffer& out) const;
    virtual int set_value_BMP(const unsigned short* units);
    virtual int set_value_BMP(const ZOVASNCBuffer& text);

    virtual int get_value_Univ(ZOVASNBuffer& out) const;
    virtual int set_value_Univ(const unsigned int* units);
    virtual int set_value_Univ(const ZOVASNCBuffer& text);

    virtual int get_value_UTF8(ZOVASNBuffer& out) const;
    virtual int set_value_UTF8(const char* text);
    virtual int set_value_UTF8(const ZOVASNCBuffer& text);
    /// ASN_CANT_CONVERT unless isUTF8 holds.
    virtual int set_value_UTF8_checked(const char* text);
    virtual int set_value_UTF8_checked(const ZOVASNCBuffer& text);

    /// 0 until a code set has been set.
    virtual unsigned int get_codeset() const;

    /// The same as the getters.
    int convert2IA5(ZOVASNBuffer& out) const;
    int convert2printable(ZOVASNBuffer& out) const;
    int convert2visible(ZOVASNBuffer& out) const;
    int convert2T61(ZOVASNBuffer& out) const;
    int convert2BMP(ZOVASNBuffer& out) const;
    int convert2Univ(ZOVASNBuffer& out) const;
    int convert2UTF8(ZOVASNBuffer& out) const;

    /// Convert the value in place, and so change its tag.
    int convert2IA5();
    int convert2printable();
    int convert2visible();
    int convert2T61();
    int convert2BMP();
    int convert2Univ();
    int convert2UTF8();

    /// Replace the content and keep the code set.
    int set_value_uninterpreted(const ZOVASNCBuffer& bytes);
    int set_value_uninterpreted(const unsigned char* bytes, unsigned int length);

    /// Whether the bytes are well-formed UTF-8 with no character above U+FFFF. Surrogates pass.
    static bool isUTF8(const ZOVASNCBuffer& text);
    static bool isUTF8(const char* text);

protected:
    ZOVASNCharString(ZOVASNSecurityType security, zov::Codeset codeset) noexcept : ZOVASNOctetString(security) {
        init_type(codeset);
    }

    int convert_in_place(zov::Codeset target);

private:
    int append_as(zov::Codeset target, ZOVASNBuffer& out) const;
    int store(zov::Codeset codeset, const ZOVASNCBuffer& text);
    std::optional<int> store_converted(zov::Codeset target, const ZOVASNCBuffer& latin1);
};

/// The CHOICE of string types in a name (RFC 5280, 4.1.2.4), with IA5String added. It prefers PrintableString,
/// TeletexString, UTF8String and UniversalString. It can be set to a VisibleString, but does not read one.
class ZOV_API ZOVASNDirectoryString : public ZOVASNCharString {
public:
    explicit ZOVASNDirectoryString(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNCharString(security) {}

    bool check_type(unsigned int tag, int tagClass) const override;
    /// Converts the value to the first preferred code set that can hold it.
    int normalize() override;
    bool check_accepted_codeset(unsigned int codeset) const override;
    bool check_preferred_codeset(unsigned int codeset) const override;
};

class ZOV_API ZOVASNIA5String : public ZOVASNCharString {
public:
    explicit ZOVASNIA5String(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNCharString(security, zov::kCodesetIA5) {}

    bool is_polymorphic() const override { return false; }
    bool check_accepted_codeset(unsigned int codeset) const override;

    /// The upper case within Latin-1.
    static unsigned char toUpper(unsigned char c);
    /// Orders by upper-cased bytes; a prefix comes first.
    static int compareCaseInsensitive(const ZOVASNCBuffer& a, const ZOVASNCBuffer& b);
    /// If either string has no value, they are ordered by ZOVASNObject::compare.
    static int compareCaseInsensitive(const ZOVASNIA5String& a, const ZOVASNIA5String& b);

protected:
    ZOVASNIA5String(ZOVASNSecurityType security, zov::Codeset codeset) noexcept : ZOVASNCharString(security, codeset) {}
};

class ZOV_API ZOVASNPrintableString : public ZOVASNIA5String {
public:
    explicit ZOVASNPrintableString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNIA5String(security, zov::kCodesetPrintable) {}

    bool check_accepted_codeset(unsigned int codeset) const override;
};

class ZOV_API ZOVASNVisibleString : public ZOVASNIA5String {
public:
    explicit ZOVASNVisibleString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNIA5String(security, zov::kCodesetVisible) {}

    bool check_accepted_codeset(unsigned int codeset) const override;
};

class ZOV_API ZOVASNTeletexString : public ZOVASNCharString {
public:
    explicit ZOVASNTeletexString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNCharString(security, zov::kCodesetT61) {}

    bool is_polymorphic() const override { return false; }
    bool check_accepted_codeset(unsigned int codeset) const override;
};

class ZOV_API ZOVASNBMPString : public ZOVASNCharString {
public:
    explicit ZOVASNBMPString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNCharString(security, zov::kCodesetBMP) {}

    bool is_polymorphic() const override { return false; }
    bool check_accepted_codeset(unsigned int codeset) const override;

    /// The upper case within Latin-1 and Latin Extended-A; other characters stay.
    static unsigned int toUpper(unsigned int c);
};

class ZOV_API ZOVASNUniversalString : public ZOVASNCharString {
public:
    explicit ZOVASNUniversalString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNCharString(security, zov::kCodesetUniversal) {}

    bool is_polymorphic() const override { return false; }
    bool check_accepted_codeset(unsigned int codeset) const override;

    /// As for BMPString; it also takes the case-folded forms of U+00B5, U+00DF and U+0130 back to these.
    static unsigned int toUpper(unsigned int c);
};

class ZOV_API ZOVASNUTF8String : public ZOVASNCharString {
public:
    explicit ZOVASNUTF8String(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNCharString(security, zov::kCodesetUTF8) {}

    bool is_polymorphic() const override { return false; }
    bool check_accepted_codeset(unsigned int codeset) const override;
    ZOV_ASN_IDENTITY();
};
