// OCTET STRING and BIT STRING, with their segmented forms (X.690, 8.6 and 8.7).
#include <zov/asn1/asnprimitive.h>
#include <zov/runtime/zovdiagnostics.h>

#include "asn1/leaf.h"
#include "asn1/readstate.h"
#include "internal/asn1/ber.h"

#include <bit>

namespace {

constexpr int kDeepestSegment = 32;                 // Each level takes stack, and senders use one or two.
constexpr unsigned int kMostBitBytes = 0x1FFFFFFF;  // The bits of one more could not be counted in 32 bits.

// A segment of an OCTET STRING may have either length form, one of a BIT STRING only the definite one.
using OctetSegments = zov::BerCursor<zov::Encoding::kBer>;
using BitSegments = zov::BerCursor<zov::Encoding::kDefinite>;

// Reads the identifier and length octets of a segment of a value whose identifier is `identifier`.
template <class Segments>
int readSegmentHeader(Segments& in, unsigned char identifier, zov::BerIdentifier& id, zov::BerLength& length) {
    ZOV_RETURN_IF_ERROR(in.readIdentifier(id));
    if (id.tag != zov::tagOf(identifier) || id.tagClass != ASN_UNIVERSAL) return ASN_WRONG_TYPE;
    return in.readLength(length);
}

// Appends the octets of the segments of a constructed value whose header has been read: all of `in` for the definite
// form; for the indefinite form, those up to the end-of-contents octets that close it, which are left to the caller.
int collectOctets(OctetSegments& in, bool definite, int depth, zov::LeafBytes& octets) {
    if (depth == kDeepestSegment) return ASN_INVALID_ENCODING;
    while (definite ? !in.atEnd() : !in.atEndOfContents()) {
        zov::BerIdentifier id;
        zov::BerLength length;
        ZOV_RETURN_IF_ERROR(readSegmentHeader(in, zov::kOctetStringIdentifier, id, length));
        if (!length.definite) {
            // A primitive one holds nothing, as the engine reads an OCTET STRING of this form that is no segment.
            if (id.constructed) ZOV_RETURN_IF_ERROR(collectOctets(in, false, depth + 1, octets));
            if (!in.takeEndOfContents()) return ASN_INVALID_ENCODING;
            continue;
        }
        zov::Bytes content;
        ZOV_RETURN_IF_ERROR(in.readContent(length, content));
        if (!id.constructed) {
            octets.append(content);
        } else {
            OctetSegments segments(content);
            ZOV_RETURN_IF_ERROR(collectOctets(segments, true, depth + 1, octets));
        }
    }
    return 0;
}

// Appends the bits of a value, given its content octets. `unused` is that of the last segment so far.
int collectBits(zov::Bytes content, bool constructed, int depth, zov::LeafBytes& bits, unsigned char& unused) {
    if (content.empty()) return ASN_BAD_UNUSED_BITCOUNT;
    if (!constructed) {
        if (content[0] > 7 || (content[0] != 0 && content.size() == 1)) return ASN_BAD_UNUSED_BITCOUNT;
        if (unused != 0) return ASN_SEGMENTED_BITCOUNT_ERROR;
        if (bits.size() + content.size() - 1 > kMostBitBytes) return ASN_VALUE_OVERFLOW;
        unused = content[0];
        if (bits.size() == 0) {
            bits.assign(content.subspan(1));
        } else {
            bits.append(content.subspan(1));
        }
        return 0;
    }
    if (depth == kDeepestSegment) return ASN_INVALID_ENCODING;

    for (BitSegments segments(content); !segments.atEnd();) {
        zov::BerIdentifier id;
        zov::BerLength length;
        zov::Bytes segment;
        ZOV_RETURN_IF_ERROR(readSegmentHeader(segments, zov::kBitStringIdentifier, id, length));
        ZOV_RETURN_IF_ERROR(segments.readContent(length, segment));
        ZOV_RETURN_IF_ERROR(collectBits(segment, id.constructed, depth + 1, bits, unused));
    }
    return 0;
}

void clearUnusedBits(zov::LeafBytes& bits, unsigned int unused) {
    if (unused == 0) return;
    unsigned char& last = bits.data()[bits.size() - 1];
    last = zov::withoutUnusedBits(last, unused);
}

}  // namespace

// OCTET STRING

ZOVASNOctetString::~ZOVASNOctetString() = default;

void ZOVASNOctetString::set_secure(ZOVASNSecurityType security) {
    value_.setSecurity(security);
    ZOVASNObject::set_secure(security);
}

int ZOVASNOctetString::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    invalidate_value(ASN_INVALIDATE_ALL);
    if (is_constructed()) {
        if (in.isSecure()) value_.setSecurity(ASN_SECURE);
        value_.clear();
        OctetSegments rest(in.bytes());
        if (is_indefinite_length()) {
            // Up to the end-of-contents octets, which the engine takes.
            ZOV_RETURN_IF_ERROR(collectOctets(rest, false, 0, value_));
        } else {
            zov::Bytes content;
            ZOV_RETURN_IF_ERROR(rest.readContent(zov::BerLength{.value = length}, content));
            OctetSegments segments(content);
            ZOV_RETURN_IF_ERROR(collectOctets(segments, true, 0, value_));
        }
        in.advance(in.data_len - static_cast<unsigned int>(rest.rest().size()));
    } else {
        ZOV_RETURN_IF_ERROR(value_.consume(in, length));
    }
    set_value_valid();
    return 0;
}

int ZOVASNOctetString::encode_value(ZOVASNBuffer& out) const {
    return is_present() ? zov::appendLeaf(out, *this, value_) : ASN_VALUE_NOT_SET;
}

int ZOVASNOctetString::get_value(unsigned char*& octets, unsigned int& length) const {
    const ZOVASNOctetString* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    // Lent octets are neither to be written through the pointer nor followed by a zero byte. A write through it is a
    // change of the value, as for ZOVASNInteger::get_value.
    const_cast<ZOVASNOctetString*>(holder)->value_.own();
    zov::ReadState::handOutForWriting(*holder);
    octets = holder->value_.data();
    length = holder->value_.size();
    return 0;
}

zov::Bytes ZOVASNOctetString::bytes() const {
    const ZOVASNOctetString* const holder = value_or_default(*this);
    return holder ? holder->value_.bytes() : zov::Bytes();
}

int ZOVASNOctetString::set_value(const unsigned char* octets, unsigned int length) {
    return octets || length == 0 ? set_value(zov::Bytes(octets, length)) : ASN_INVALID_VALUE;
}

int ZOVASNOctetString::set_value(zov::Bytes octets) {
    invalidate_value(ASN_INVALIDATE_ALL);
    value_.assign(octets);
    set_value_valid();
    return 0;
}

void zov::LeafLender::lend(ZOVASNOctetString& string, Bytes octets) {
    string.invalidate_value(ASN_INVALIDATE_ALL);
    if (octets.empty()) {
        string.value_.clear();
    } else {
        string.value_.borrow(octets);
    }
    string.set_value_valid();
}

int ZOVASNOctetString::set_default_value(const unsigned char* octets, unsigned int length) {
    return install_default<ZOVASNOctetString>(octets, length);
}

// BIT STRING

ZOV_ASN_DEFINE_IDENTITY(ZOVASNBitString)

ZOVASNBitString::~ZOVASNBitString() = default;

void ZOVASNBitString::set_secure(ZOVASNSecurityType security) {
    value_.setSecurity(security);
    ZOVASNObject::set_secure(security);
}

int ZOVASNBitString::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    invalidate_value(ASN_INVALIDATE_ALL);
    if (length > in.data_len) return ASN_NO_MORE_DATA;
    if (in.isSecure()) value_.setSecurity(ASN_SECURE);
    value_.clear();
    unusedBits_ = 0;
    ZOV_RETURN_IF_ERROR(collectBits(in.bytes().first(length), is_constructed(), 0, value_, unusedBits_));
    if (unusedBits_ != 0) {
        // BER lets the sender set them, and they are written as zero.
        unsigned char& last = value_.data()[value_.size() - 1];
        if (zov::withoutUnusedBits(last, unusedBits_) != last) zov::ReadState::writesOtherwise(*this);
        clearUnusedBits(value_, unusedBits_);
    }
    in.advance(length);
    set_value_valid();
    return 0;
}

int ZOVASNBitString::encode_value(ZOVASNBuffer& out) const {
    if (!is_present()) return ASN_VALUE_NOT_SET;
    out.append(unusedBits_);
    return zov::appendLeaf(out, *this, value_);
}

// A write through the pointer is a change of the value, as for ZOVASNInteger::get_value.
int ZOVASNBitString::get_value(unsigned char*& bits, unsigned int& bitCount) const {
    const ZOVASNBitString* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    zov::ReadState::handOutForWriting(*holder);
    bits = holder->value_.data();
    bitCount = 8 * holder->value_.size() - holder->unusedBits_;
    return 0;
}

int ZOVASNBitString::get_value(ZOVASNCBuffer& bits) const {
    const ZOVASNBitString* const holder = value_or_default(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    bits.data = holder->value_.data();
    bits.data_len = holder->value_.size();
    if (get_security() == ASN_SECURE) bits.security = ASN_SECURE;
    return 0;
}

zov::Bytes ZOVASNBitString::bytes() const {
    const ZOVASNBitString* const holder = value_or_default(*this);
    return holder ? holder->value_.bytes() : zov::Bytes();
}

int ZOVASNBitString::set_value(const unsigned char* bits, unsigned int bitCount) {
    const unsigned long byteCount = (bitCount + 7UL) / 8;
    if (!bits && bitCount != 0) return ASN_INVALID_VALUE;
    if (byteCount > kMostBitBytes) return ASN_VALUE_OVERFLOW;
    invalidate_value(ASN_INVALIDATE_ALL);
    value_.assign({bits, byteCount});
    unusedBits_ = static_cast<unsigned char>(8 * byteCount - bitCount);
    clearUnusedBits(value_, unusedBits_);
    set_value_valid();
    return 0;
}

int ZOVASNBitString::set_value(const ZOVASNCBuffer& bits) {
    if (bits.data_len > kMostBitBytes) return ASN_VALUE_OVERFLOW;
    if (bits.isSecure()) value_.setSecurity(ASN_SECURE);
    return set_value(bits.data, 8 * bits.data_len);
}

int ZOVASNBitString::set_default_value(const unsigned char* bits, unsigned int bitCount) {
    return install_default<ZOVASNBitString>(bits, bitCount);
}

// Named bits

ZOVASNNamedBits::~ZOVASNNamedBits() = default;

int ZOVASNNamedBits::set_bit(unsigned int bit, bool value) {
    const unsigned int index = bit / 8;
    if (value && index >= kMostBitBytes) return ASN_VALUE_OVERFLOW;
    if (!is_present()) {
        value_.clear();
        unusedBits_ = 0;
    }
    invalidate_value(ASN_INVALIDATE_ALL);
    if (value) {
        if (bit >= 8 * value_.size() - unusedBits_) {
            value_.resize(index + 1);
            unusedBits_ = static_cast<unsigned char>(7 - bit % 8);
        }
        value_.data()[index] |= zov::namedBitMask(bit);
    } else if (index < value_.size()) {
        value_.data()[index] &= static_cast<unsigned char>(~zov::namedBitMask(bit));
    }
    set_value_valid();
    return 0;
}

int ZOVASNNamedBits::get_bit(unsigned int bit, bool& value) const {
    const auto* const holder = value_or_default<ZOVASNBitString>(*this);
    if (!holder) return ASN_VALUE_NOT_SET;
    value = bit / 8 < holder->value_.size() && (holder->value_.data()[bit / 8] & zov::namedBitMask(bit)) != 0;
    return 0;
}

// write() trims the bits that were read unless they end in a set bit.
int ZOVASNNamedBits::decode_value(ZOVASNCBuffer& in, unsigned int length) {
    ZOV_RETURN_IF_ERROR(ZOVASNBitString::decode_value(in, length));
    const zov::Bytes bits = value_.bytes();
    if (!bits.empty() && (bits.back() == 0 || std::countr_zero(bits.back()) != unusedBits_)) {
        zov::ReadState::writesOtherwise(*this);
    }
    return 0;
}

int ZOVASNNamedBits::write(ZOVASNBuffer& out) const {
    if (is_default_value()) return 0;
    if (is_present()) {
        unsigned int size = value_.size();
        while (size > 0 && value_.data()[size - 1] == 0) --size;
        const auto unused = static_cast<unsigned char>(size == 0 ? 0 : std::countr_zero(value_.data()[size - 1]));
        if (size != value_.size() || unused != unusedBits_) {
            value_.resize(size);
            unusedBits_ = unused;
            invalidate_encoding();
        }
    }
    return ZOVASNObject::write(out);
}
