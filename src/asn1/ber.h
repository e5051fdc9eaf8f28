// Identifier and length octets (X.690, 8.1.2 and 8.1.3), inline because every element passes through them.
//
// Each reader moves `in` past what it read, and leaves it alone when it fails.
#pragma once

#include <zov/runtime/zovapi.h>
#include <zov/runtime/zoverrors.h>

namespace zov {

/// Universal tag numbers (X.680, 8.6).
enum UniversalTag : unsigned int {
    kBitStringTag = 3,
    kOctetStringTag = 4,
    kEnumeratedTag = 10,
    kSequenceTag = 16,
    kSetTag = 17,
};

/// Identifier octets of universal elements as DER writes them (X.690, 8.1.2): the tag number, and 0x20 for a
/// constructed one. For walks that step over elements in place.
enum UniversalIdentifier : unsigned char {
    kBooleanIdentifier = 0x01,
    kIntegerIdentifier = 0x02,
    kOctetStringIdentifier = 0x04,
    kObjectIdIdentifier = 0x06,
    kUtcTimeIdentifier = 0x17,
    kGeneralizedTimeIdentifier = 0x18,
    kSequenceIdentifier = 0x30,
};

struct BerIdentifier {
    unsigned int tag = 0;
    int tagClass = 0;
    bool constructed = false;
};

struct BerLength {
    unsigned int value = 0;  ///< 0 for the indefinite form.
    bool definite = true;
};

inline int readBerIdentifier(Bytes& in, BerIdentifier& id) noexcept {
    if (in.empty()) return ASN_NO_MORE_DATA;
    id = {in[0] & 0x1FU, in[0] >> 6, (in[0] & 0x20) != 0};
    std::size_t used = 1;
    if (id.tag == 0x1F) [[unlikely]] {
        id.tag = 0;
        do {
            if (used == in.size()) return ASN_NO_MORE_DATA;
            if (id.tag >> 25) return ASN_VALUE_OVERFLOW;
            id.tag = id.tag << 7 | (in[used] & 0x7FU);
        } while (in[used++] & 0x80);
    }
    in = in.subspan(used);
    return 0;
}

/// Does not test that the content is there.
inline int readBerLength(Bytes& in, BerLength& length) noexcept {
    if (in.empty()) return ASN_NO_MORE_DATA;
    const unsigned int first = in[0];
    if (first < 0x80) {
        length = {first, true};
        in = in.subspan(1);
        return 0;
    }
    const std::size_t count = first & 0x7F;
    length = {0, count != 0};
    if (count >= in.size()) return ASN_NO_MORE_DATA;
    for (const unsigned char octet : in.subspan(1, count)) {
        if (length.value >> 24) return ASN_VALUE_OVERFLOW;
        length.value = length.value << 8 | octet;
    }
    in = in.subspan(1 + count);
    return 0;
}

}  // namespace zov
