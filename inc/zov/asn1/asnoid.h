// OBJECT IDENTIFIER (X.690, 8.19).
#pragma once

#include <zov/asn1/asnbase.h>
#include <zov/asn1/asnoidregistry.h>

/// An identifier as 32-bit arcs. A getter answers from the value, or from the DEFAULT if the value is absent, and
/// otherwise gives ASN_VALUE_NOT_SET.
///
/// An identifier with a larger arc, such as a UUID under 2.25, is "wide": it decodes, prints, compares and is written
/// back as it was received, but it has no arcs to hand out and equals no array of them.
class ZOV_API ZOVASNObjectID : public ZOVASNPrimitive {
public:
    /// What encode_value gives for arcs that it cannot write. These codes have no names in the list of errors.
    static constexpr int kTooFewArcs = 0x04E8001C;
    static constexpr int kBadFirstArc = 0x04E8001D;
    static constexpr int kBadSecondArc = 0x04E8001E;

    explicit ZOVASNObjectID(ZOVASNSecurityType security = ASN_NORMAL) noexcept : ZOVASNPrimitive(security, 6) {}
    /// As set_value of the view.
    explicit ZOVASNObjectID(const ZOVASNCBuffer& arcs, ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNObjectID() override;

    /// An identifier of two arcs is refused under 2, and cannot be written under 0 and 1.
    int decode_value(ZOVASNCBuffer& in, unsigned int length) override;
    int encode_value(ZOVASNBuffer& out) const override;
    int emptyi() override;
    /// Appends the dotted form. An arc beyond 128 bits gives ASN_VALUE_OVERFLOW, with nothing appended.
    int display(ZOVASNBuffer& out) const override;
    /// Writes "Name (dotted form)", or the dotted form alone.
    std::ostream& dump(std::ostream& out) const override;
    virtual int display_printable(ZOVASNBuffer& out) const;
    /// Appends the name in the registry, or gives ASN_CANT_CONVERT.
    virtual int display_name(ZOVASNBuffer& out) const;
    virtual int display_name_printable(ZOVASNBuffer& out) const;

    /// The arcs are not checked until they are encoded. A null pointer with a count is ASN_INVALID_VALUE.
    int set_value(const unsigned int* arcs, unsigned int count);
    int set_value(zov::Arcs arcs);
    /// The view holds an array of arcs in host order, not an encoding.
    int set_value(const ZOVASNCBuffer& arcs);
    /// Decodes content octets.
    int set_value(const unsigned char* octets, unsigned int length);
    /// Takes a name in the registry, not a dotted form; any other text is ASN_CANT_CONVERT and changes nothing.
    int set_value(const char* name);
    /// Makes the value present; an absent one starts with no arcs.
    int append_subident(unsigned int arc);
    using ZOVASNObject::set_default_value;
    int set_default_value(const unsigned int* arcs, unsigned int count);

    /// The arcs are valid until the value changes. ASN_VALUE_OVERFLOW for a wide identifier. A write through the
    /// pointer is a change: taking it drops the cached encodings, so write before the next encoding or read.
    int get_value(unsigned int*& arcs, unsigned int& count) const;
    /// Empty where get_value fails.
    zov::Arcs arcs() const;
    /// Appends the content octets.
    int get_value(ZOVASNBuffer& out) const;

    /// Compares the object's own arcs; a DEFAULT is not consulted.
    bool is_equal(const unsigned int* arcs, unsigned int count) const;
    bool is_equal(zov::Arcs arcs) const;
    /// -1, 0 or 1: fewer arcs first, then arc by arc, and wide identifiers last. If either object has no value, they
    /// are ordered by ZOVASNObject::compare.
    static int compare(const ZOVASNObjectID& a, const ZOVASNObjectID& b);

private:
    static constexpr unsigned int kInlineCapacity = 10;

    bool onHeap() const noexcept { return capacity_ > kInlineCapacity; }
    unsigned int* words() const noexcept { return onHeap() ? heap_ : const_cast<unsigned int*>(inline_); }
    zov::Arcs ownArcs() const noexcept { return {words(), count_}; }
    zov::Bytes wideOctets() const noexcept { return {reinterpret_cast<unsigned char*>(words()), count_}; }
    void reserve(std::size_t words);
    void appendWide(zov::Bytes octets);
    int decodeContent(zov::Bytes octets);

    // A wide identifier keeps its content octets in place of the arcs, and `count_` counts those.
    unsigned int count_ = 0;
    unsigned int capacity_ : 31 = kInlineCapacity;
    unsigned int wide_ : 1 = false;
    union {
        unsigned int inline_[kInlineCapacity];
        unsigned int* heap_;
    };
};
