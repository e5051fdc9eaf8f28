// INTEGER, ENUMERATED, BOOLEAN, NULL, OCTET STRING and BIT STRING (X.690, 8.2 to 8.8).
//
// A getter answers from the value, or from the DEFAULT if the value is absent, and otherwise gives ASN_VALUE_NOT_SET;
// bytes() is then empty. Pointers and views that a getter hands out are valid until the value changes.
#pragma once

#include <zov/asn1/asnbase.h>

namespace zov {

struct BitCount;

/// The base through which ZOVASNInteger and ZOVASNBoolean keep a DEFAULT given as a small value: as that value, until
/// an object is asked for. Most such DEFAULTs, a certificate's version and an extension's `critical` above all, never
/// are, so a decoded certificate allocates nothing for them. The overrides make the value answer as its object would;
/// set_tag and set_class first make the object, with the identifier that the owner had when the DEFAULT was given.
/// Callers name the two classes, not this one.
///
/// `Leaf` holds the state, so that it lays it out where it has room: `mutable bool hasKept_`, a `mutable kept_` that
/// holds what it keeps, and `bool holdsKeptDefault() const`, whether its present value is the kept one.
template <class Leaf, class Value>
class ZOV_API DefaultKeptAsValue : public ZOVASNPrimitive {
public:
    /// An object given later replaces the value.
    void set_default_value(ZOVASNObject* value) override;
    ZOVASNObject* get_default_value() const override;
    bool is_defaultable() const override;
    bool is_default_value() const override;
    void set_tag(unsigned int tag) override;
    void set_class(int tagClass) override;

protected:
    DefaultKeptAsValue(ZOVASNSecurityType security, unsigned int tag) noexcept : ZOVASNPrimitive(security, tag) {}

    /// Keeps `value`, which `kept_` must hold, as the DEFAULT in place of any object.
    void keep_default(Value value);
    /// The kept DEFAULT, where the value is absent; false otherwise, and then the DEFAULT, if any, is an object.
    bool get_kept_default(Value& value) const {
        const Leaf& leaf = static_cast<const Leaf&>(*this);
        if (!leaf.hasKept_ || is_present()) return false;
        value = Value{leaf.kept_};
        return true;
    }

private:
    // Makes the kept DEFAULT an object, with the identifier that the owner has.
    void makeDefault() const;
};

}  // namespace zov

/// An INTEGER of any size. The content octets are kept and written as they were received or set.
/// A DEFAULT given as a number of one content octet is kept as that number (see zov::DefaultKeptAsValue).
class ZOV_API ZOVASNInteger : public zov::DefaultKeptAsValue<ZOVASNInteger, long> {
public:
    explicit ZOVASNInteger(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : DefaultKeptAsValue(security, 2), value_(security) {}
    ~ZOVASNInteger() override;
    ZOV_ASN_IDENTITY();

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    void set_secure(ZOVASNSecurityType security) override;

    /// 32 bits, sign-extended; ASN_VALUE_OVERFLOW for more than four content octets.
    int get_value(long& value) const;
    /// The content octets: two's complement, most significant first. A write through the pointer is a change: taking
    /// it drops the cached encodings, so write before the next encoding or read. The view is for reading only.
    int get_value(unsigned char*& octets, unsigned int& length) const;
    int get_value(ZOVASNCBuffer& octets) const;
    zov::Bytes bytes() const;

    /// Keeps the low 32 bits, as a signed number.
    int set_value(long value);
    /// Stores content octets unchanged. None at all is ASN_INVALID_VALUE and changes nothing.
    int set_value(const unsigned char* octets, unsigned int length);
    int set_value(const ZOVASNCBuffer& octets);
    /// The same, less the leading zero octets that DER forbids.
    int set_value_strict(const ZOVASNCBuffer& octets);

    using DefaultKeptAsValue::set_default_value;
    int set_default_value(long value);
    int set_default_value(int value) { return set_default_value(long{value}); }  // A literal 0 is no pointer.
    int set_default_value(const unsigned char* octets, unsigned int length);

    /// Recomputes the number that get_value(long&) gives from the content octets.
    int update_int_val();

private:
    friend class zov::DefaultKeptAsValue<ZOVASNInteger, long>;

    // Whether the present value is the kept DEFAULT: the same answer as comparing the encodings.
    bool holdsKeptDefault() const;

    zov::LeafBytes value_;
    int number_ = 0;                // Meaningful for up to four content octets.
    mutable signed char kept_ = 0;  // A DEFAULT of one content octet. An object made from it is a cache of it.
    mutable bool hasKept_ = false;
};

class ZOV_API ZOVASNEnumerated : public ZOVASNInteger {
public:
    explicit ZOVASNEnumerated(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNInteger(security) {
        init_type(10);
    }
    ~ZOVASNEnumerated() override;
};

/// Any non-zero octet reads as TRUE, which is written as FF. A DEFAULT given by value is kept as that value (see
/// zov::DefaultKeptAsValue).
class ZOV_API ZOVASNBoolean : public zov::DefaultKeptAsValue<ZOVASNBoolean, bool> {
public:
    explicit ZOVASNBoolean(ZOVASNSecurityType security = ASN_NORMAL) noexcept : DefaultKeptAsValue(security, 1) {}
    ~ZOVASNBoolean() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;

    int get_value(bool& value) const;
    int set_value(bool value);
    using DefaultKeptAsValue::set_default_value;
    int set_default_value(bool value);

private:
    friend class zov::DefaultKeptAsValue<ZOVASNBoolean, bool>;

    bool holdsKeptDefault() const;

    bool value_ : 1 = false;
    mutable bool hasKept_ : 1 = false;
    mutable bool kept_ : 1 = false;
};

// Instantiated once, in the library.
extern template class zov::DefaultKeptAsValue<ZOVASNInteger, long>;
extern template class zov::DefaultKeptAsValue<ZOVASNBoolean, bool>;

/// Always present, so even an OPTIONAL one is written.
class ZOV_API ZOVASNNull : public ZOVASNPrimitive {
public:
    explicit ZOVASNNull(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNNull() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    bool is_valid(bool recheck = false) const override;
    bool is_present() const override;
};

/// Reads the segmented forms too, up to 32 levels deep, and writes the primitive one.
class ZOV_API ZOVASNOctetString : public ZOVASNPrimitive {
public:
    explicit ZOVASNOctetString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNPrimitive(security, 4), value_(security) {
        permit_encodings(true, true, true);
    }
    ~ZOVASNOctetString() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    void set_secure(ZOVASNSecurityType security) override;

    /// A zero byte follows the octets. A write through the pointer is a change: taking it drops the cached encodings,
    /// so write before the next encoding or read.
    int get_value(unsigned char*& octets, unsigned int& length) const;
    zov::Bytes bytes() const;
    /// An empty value is a value. A null pointer with a length is ASN_INVALID_VALUE and changes nothing.
    int set_value(const unsigned char* octets, unsigned int length);
    int set_value(zov::Bytes octets);
    using ZOVASNObject::set_default_value;
    int set_default_value(const unsigned char* octets, unsigned int length);

protected:
    /// The object's own octets, which are stale while it is absent. Whoever changes them other than through
    /// set_value must invalidate the value or the encoding.
    zov::LeafBytes& content() noexcept { return value_; }
    const zov::LeafBytes& content() const noexcept { return value_; }

private:
    friend class zov::LeafLender;

    zov::LeafBytes value_;
};

/// Bit 0 is the top bit of the first byte, and the unused bits of the last byte are always zero. The segmented form
/// is read only with a definite length. 2^29 bytes or more, whose bits cannot be counted, are ASN_VALUE_OVERFLOW.
class ZOV_API ZOVASNBitString : public ZOVASNPrimitive {
public:
    explicit ZOVASNBitString(ZOVASNSecurityType security = ASN_NORMAL) noexcept
        : ZOVASNPrimitive(security, 3), value_(security) {
        permit_encodings(true, true, false);
    }
    ~ZOVASNBitString() override;
    ZOV_ASN_IDENTITY();

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    void set_secure(ZOVASNSecurityType security) override;

    /// A write through the pointer is a change: taking it drops the cached encodings, so write before the next
    /// encoding or read.
    int get_value(unsigned char*& bits, unsigned int& bitCount) const;
    /// The bytes that hold the bits, for reading only.
    int get_value(ZOVASNCBuffer& bits) const;
    zov::Bytes bytes() const;
    /// A null pointer with a count is ASN_INVALID_VALUE and changes nothing.
    int set_value(const unsigned char* bits, unsigned int bitCount);
    /// Whole bytes.
    int set_value(const ZOVASNCBuffer& bits);
    using ZOVASNObject::set_default_value;
    int set_default_value(const unsigned char* bits, unsigned int bitCount);

private:
    friend class ZOVASNNamedBits;
    friend struct zov::BitCount;  // Reads the count without handing out the bits.

    // Writing named bits trims them.
    mutable zov::LeafBytes value_;
    mutable unsigned char unusedBits_ = 0;
};

/// A BIT STRING of flags, written without its trailing zero bits (X.690, 11.2.2).
class ZOV_API ZOVASNNamedBits : public ZOVASNBitString {
public:
    explicit ZOVASNNamedBits(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNBitString(security) {}
    ~ZOVASNNamedBits() override;

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int write(ZOVASNBuffer& out) const override;

    /// Makes the value present; an absent one starts with no bits set.
    int set_bit(unsigned int bit, bool value);
    /// A bit beyond the end is false.
    int get_bit(unsigned int bit, bool& value) const;
};
