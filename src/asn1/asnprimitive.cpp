// INTEGER, ENUMERATED, BOOLEAN and NULL.
#include <zov/asn1/asnprimitive.h>
#include <zov/runtime/zovdiagnostics.h>

#include "asn1/leaf.h"

#include <climits>
#include <cstdint>
#include <cstring>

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
    set_value_valid();
    return 0;
}

int ZOVASNInteger::encode_value(ZOVASNBuffer& out) const { return zov::appendLeaf(out, *this, value_); }

int ZOVASNInteger::get_value(long& value) const {
    if (!is_present() && hasPendingDefault_) {
        value = long{pendingDefault_};
        return 0;
    }
    const ZOVASNInteger* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    if (holder->value_.size() > sizeof number_) return ASN_VALUE_OVERFLOW;
    value = holder->number_;
    return 0;
}

int ZOVASNInteger::get_value(unsigned char*& octets, unsigned int& length) const {
    const ZOVASNInteger* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    octets = holder->value_.data();
    length = holder->value_.size();
    return 0;
}

int ZOVASNInteger::get_value(ZOVASNCBuffer& octets) const {
    ZOV_RETURN_IF_ERROR(get_value(octets.data, octets.data_len));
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

// Such DEFAULTs, a version above all, are seldom asked for as an object, so only the number is kept until then: a
// decoded certificate then costs no allocation for its version's.
int ZOVASNInteger::set_default_value(long value) {
    if (value < SCHAR_MIN || value > SCHAR_MAX) return install_default<ZOVASNInteger>(value);
    ZOVASNObject::set_default_value(nullptr);
    pendingDefault_ = static_cast<signed char>(value);
    hasPendingDefault_ = true;
    return 0;
}

void ZOVASNInteger::set_default_value(ZOVASNObject* value) {
    hasPendingDefault_ = false;
    ZOVASNObject::set_default_value(value);
}

void ZOVASNInteger::makeDefault() const {
    if (!hasPendingDefault_) return;
    auto* const self = const_cast<ZOVASNInteger*>(this);
    self->install_default<ZOVASNInteger>(long{pendingDefault_});
}

ZOVASNObject* ZOVASNInteger::get_default_value() const {
    makeDefault();
    return ZOVASNObject::get_default_value();
}

bool ZOVASNInteger::is_defaultable() const { return hasPendingDefault_ || ZOVASNObject::is_defaultable(); }

// The same answer as comparing the encodings: the DEFAULT's is the one octet of the number.
bool ZOVASNInteger::is_default_value() const {
    if (!hasPendingDefault_) return ZOVASNObject::is_default_value();
    return !is_present() || (value_.size() == 1 && static_cast<signed char>(value_.data()[0]) == pendingDefault_);
}

void ZOVASNInteger::set_tag(unsigned int tag) {
    makeDefault();
    ZOVASNObject::set_tag(tag);
}

void ZOVASNInteger::set_class(int tagClass) {
    makeDefault();
    ZOVASNObject::set_class(tagClass);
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
    in.advance(1);
    set_value_valid();
    return 0;
}

int ZOVASNBoolean::encode_value(ZOVASNBuffer& out) const {
    return is_present() ? out.append(static_cast<unsigned char>(value_ ? 0xFF : 0x00)) : ASN_VALUE_NOT_SET;
}

int ZOVASNBoolean::get_value(bool& value) const {
    if (!is_present() && pending_ != kNoPendingDefault) {
        value = pending_ == kPendingTrue;
        return 0;
    }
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

// Most DEFAULT booleans, such as an extension's `critical`, are never asked for their DEFAULT as an object, so only the
// value is kept until then: a decoded extension then costs no allocation for it.
int ZOVASNBoolean::set_default_value(bool value) {
    ZOVASNObject::set_default_value(nullptr);
    pending_ = value ? kPendingTrue : kPendingFalse;
    return 0;
}

void ZOVASNBoolean::set_default_value(ZOVASNObject* value) {
    pending_ = kNoPendingDefault;
    ZOVASNObject::set_default_value(value);
}

void ZOVASNBoolean::makeDefault() const {
    if (pending_ == kNoPendingDefault) return;
    auto* const self = const_cast<ZOVASNBoolean*>(this);
    self->install_default<ZOVASNBoolean>(pending_ == kPendingTrue);
}

ZOVASNObject* ZOVASNBoolean::get_default_value() const {
    makeDefault();
    return ZOVASNObject::get_default_value();
}

bool ZOVASNBoolean::is_defaultable() const { return pending_ != kNoPendingDefault || ZOVASNObject::is_defaultable(); }

// The same answer as comparing the encodings, which are 0x00 and 0xFF.
bool ZOVASNBoolean::is_default_value() const {
    if (pending_ == kNoPendingDefault) return ZOVASNObject::is_default_value();
    return !is_present() || value_ == (pending_ == kPendingTrue);
}

void ZOVASNBoolean::set_tag(unsigned int tag) {
    makeDefault();
    ZOVASNObject::set_tag(tag);
}

void ZOVASNBoolean::set_class(int tagClass) {
    makeDefault();
    ZOVASNObject::set_class(tagClass);
}

// NULL

ZOVASNNull::ZOVASNNull(ZOVASNSecurityType security) : ZOVASNPrimitive(security, 5) { ZOVASNObject::set_value_valid(); }
ZOVASNNull::~ZOVASNNull() = default;
int ZOVASNNull::decode_value(ZOVASNCBuffer&, unsigned int length) { return length == 0 ? 0 : ASN_INVALID_ENCODING; }
int ZOVASNNull::encode_value(ZOVASNBuffer&) const { return 0; }
bool ZOVASNNull::is_valid(bool) const { return true; }
bool ZOVASNNull::is_present() const { return true; }
