// INTEGER, ENUMERATED, BOOLEAN and NULL.
#include <zov/asn1/asnprimitive.h>
#include <zov/runtime/zovdiagnostics.h>

#include "asn1/leaf.h"
#include "asn1/readstate.h"

#include <climits>
#include <cstdint>
#include <cstring>

// A DEFAULT kept as its value

template <class Leaf, class Value>
void zov::DefaultKeptAsValue<Leaf, Value>::keep_default(Value value) {
    ZOVASNObject::set_default_value(nullptr);
    Leaf& leaf = static_cast<Leaf&>(*this);
    leaf.kept_ = static_cast<decltype(Leaf::kept_)>(value);
    leaf.hasKept_ = true;
}

// The object is a cache of the kept value, made as set_default_value would have made it. Like every DEFAULT it points
// back at its owner, so that a change made to it through the pointer that get_default_value hands out reaches the
// owner's cached encoding: that link is why installing it needs the owner other than const.
template <class Leaf, class Value>
void zov::DefaultKeptAsValue<Leaf, Value>::makeDefault() const {
    const Leaf& leaf = static_cast<const Leaf&>(*this);
    if (!leaf.hasKept_) return;
    const_cast<DefaultKeptAsValue*>(this)->install_default<Leaf>(Value{leaf.kept_});
    leaf.hasKept_ = false;  // Even where a subclass's set_default_value does not reach this one's.
}

template <class Leaf, class Value>
void zov::DefaultKeptAsValue<Leaf, Value>::set_default_value(ZOVASNObject* value) {
    static_cast<Leaf&>(*this).hasKept_ = false;
    ZOVASNObject::set_default_value(value);
}

template <class Leaf, class Value>
ZOVASNObject* zov::DefaultKeptAsValue<Leaf, Value>::get_default_value() const {
    makeDefault();
    return ZOVASNObject::get_default_value();
}

template <class Leaf, class Value>
bool zov::DefaultKeptAsValue<Leaf, Value>::is_defaultable() const {
    return static_cast<const Leaf&>(*this).hasKept_ || ZOVASNObject::is_defaultable();
}

template <class Leaf, class Value>
bool zov::DefaultKeptAsValue<Leaf, Value>::is_default_value() const {
    const Leaf& leaf = static_cast<const Leaf&>(*this);
    if (!leaf.hasKept_) return ZOVASNObject::is_default_value();
    return !is_present() || leaf.holdsKeptDefault();
}

template <class Leaf, class Value>
void zov::DefaultKeptAsValue<Leaf, Value>::set_tag(unsigned int tag) {
    makeDefault();
    ZOVASNObject::set_tag(tag);
}

template <class Leaf, class Value>
void zov::DefaultKeptAsValue<Leaf, Value>::set_class(int tagClass) {
    makeDefault();
    ZOVASNObject::set_class(tagClass);
}

template class zov::DefaultKeptAsValue<ZOVASNInteger, long>;
template class zov::DefaultKeptAsValue<ZOVASNBoolean, bool>;

// INTEGER

ZOV_ASN_DEFINE_IDENTITY(ZOVASNInteger)

ZOVASNInteger::~ZOVASNInteger() {
    if (value_.isSecure()) explicit_bzero(&number_, sizeof number_);
}

ZOVASNEnumerated::~ZOVASNEnumerated() = default;

void ZOVASNInteger::set_secure(ZOVASNSecurityType security) {
    value_.setSecurity(security);
    ZOVASNObject::set_secure(security);
}

int ZOVASNInteger::update_int_val() {
    if (value_.size() > sizeof number_) return 0;
    number_ = static_cast<int>(zov::signedBigEndian(value_.bytes()));
    return 0;
}

int ZOVASNInteger::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    invalidate_value(ASN_INVALIDATE_ALL);
    ZOV_RETURN_IF_ERROR(value_.consume(in, length));
    update_int_val();
    // The octets are written as they are, padded or not, but write() leaves out the DEFAULT.
    if (hasKept_ && holdsKeptDefault()) zov::ReadState::writesOtherwise(*this);
    set_value_valid();
    return 0;
}

int ZOVASNInteger::encode_value(ZOVASNBuffer& out) const { return zov::appendLeaf(out, *this, value_); }

int ZOVASNInteger::get_value(long& value) const {
    if (get_kept_default(value)) return 0;
    const ZOVASNInteger* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    if (holder->value_.size() > sizeof number_) return ASN_VALUE_OVERFLOW;
    value = holder->number_;
    return 0;
}

// Whoever holds the pointer may write through it: that is a change of the value, so that no encoding made before it may
// stand for the value afterwards, and the tree is no longer as it was read.
int ZOVASNInteger::get_value(unsigned char*& octets, unsigned int& length) const {
    const ZOVASNInteger* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    zov::ReadState::handOutForWriting(*holder);
    octets = holder->value_.data();
    length = holder->value_.size();
    return 0;
}

int ZOVASNInteger::get_value(ZOVASNCBuffer& octets) const {
    const ZOVASNInteger* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    octets.data = holder->value_.data();
    octets.data_len = holder->value_.size();
    if (get_security() == ASN_SECURE) octets.security = ASN_SECURE;
    return 0;
}

zov::Bytes ZOVASNInteger::bytes() const {
    const ZOVASNInteger* const holder = value_or_default(*this);
    return holder ? holder->value_.bytes() : zov::Bytes();
}

int ZOVASNInteger::set_value(long value) {
    const auto number = static_cast<std::int32_t>(value);
    unsigned char octets[sizeof number];
    unsigned int length = 0;
    // An octet is needed unless it and the bit after it only repeat the sign (X.690, 8.3.2).
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (shift == 0 || number >> (shift - 1) != number >> 31) {
            octets[length++] = static_cast<unsigned char>(number >> shift);
        }
    }
    return set_value(octets, length);
}

int ZOVASNInteger::set_value(const unsigned char* octets, unsigned int length) {
    return octets ? set_value(ZOVASNCBuffer(octets, length)) : ASN_INVALID_VALUE;
}

int ZOVASNInteger::set_value(const ZOVASNCBuffer& octets) {
    if (!octets.data || octets.data_len == 0) return ASN_INVALID_VALUE;
    ZOVASNCBuffer view = octets;
    return ZOVASNInteger::decode_value(view, view.data_len);
}

int ZOVASNInteger::set_value_strict(const ZOVASNCBuffer& octets) {
    ZOVASNCBuffer view = octets;
    while (view.data_len > 1 && view.data[0] == 0 && view.data[1] < 0x80) view.advance(1);
    return set_value(view);
}

int ZOVASNInteger::set_default_value(long value) {
    if (value < SCHAR_MIN || value > SCHAR_MAX) return install_default<ZOVASNInteger>(value);
    keep_default(value);
    return 0;
}

// The kept number's encoding is its one octet.
bool ZOVASNInteger::holdsKeptDefault() const {
    return value_.size() == 1 && static_cast<signed char>(value_.data()[0]) == kept_;
}

int ZOVASNInteger::set_default_value(const unsigned char* octets, unsigned int length) {
    return install_default<ZOVASNInteger>(octets, length);
}

// BOOLEAN

ZOVASNBoolean::~ZOVASNBoolean() = default;

int ZOVASNBoolean::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    invalidate_value(ASN_INVALIDATE_ALL);
    if (length != 1) return ASN_INVALID_ENCODING;
    if (in.data_len == 0) return ASN_NO_MORE_DATA;
    value_ = in.data[0] != 0;
    // TRUE is written as FF, and write() leaves out the DEFAULT.
    if ((value_ && in.data[0] != 0xFF) || (hasKept_ && holdsKeptDefault())) zov::ReadState::writesOtherwise(*this);
    in.advance(1);
    set_value_valid();
    return 0;
}

int ZOVASNBoolean::encode_value(ZOVASNBuffer& out) const {
    return is_present() ? out.append(static_cast<unsigned char>(value_ ? 0xFF : 0x00)) : ASN_VALUE_NOT_SET;
}

int ZOVASNBoolean::get_value(bool& value) const {
    if (get_kept_default(value)) return 0;
    const ZOVASNBoolean* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    value = holder->value_;
    return 0;
}

int ZOVASNBoolean::set_value(bool value) {
    invalidate_value(ASN_INVALIDATE_ALL);
    value_ = value;
    set_value_valid();
    return 0;
}

int ZOVASNBoolean::set_default_value(bool value) {
    keep_default(value);
    return 0;
}

// Both encodings are 0x00 or 0xFF.
bool ZOVASNBoolean::holdsKeptDefault() const { return value_ == kept_; }

// NULL

ZOVASNNull::ZOVASNNull(ZOVASNSecurityType security) : ZOVASNPrimitive(security, 5) { ZOVASNObject::set_value_valid(); }
ZOVASNNull::~ZOVASNNull() = default;
int ZOVASNNull::decode_value(ZOVASNCBuffer&, unsigned int length) { return length == 0 ? 0 : ASN_INVALID_ENCODING; }
int ZOVASNNull::encode_value(ZOVASNBuffer&) const { return 0; }
bool ZOVASNNull::is_valid(bool) const { return true; }
bool ZOVASNNull::is_present() const { return true; }
