// Identifier and length octets (X.690, 8.1.2 and 8.1.3), and whole elements read in place over borrowed bytes, inline
// because every element passes through them. The library and the back ends share this header; it is not installed.
//
// Each reader moves `in` past what it read, and leaves it alone when it fails.
#pragma once

#include <zov/runtime/zovapi.h>
#include <zov/runtime/zoverrors.h>

#include <bit>
#include <optional>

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
    kBitStringIdentifier = 0x03,
    kOctetStringIdentifier = 0x04,
    kObjectIdIdentifier = 0x06,
    kEnumeratedIdentifier = 0x0A,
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

/// The identifier and then the length at the head of `in`, which is left at the content.
inline int readBerHeader(Bytes& in, BerIdentifier& id, BerLength& length) noexcept {
    if (const int status = readBerIdentifier(in, id); status != 0) return status;
    return readBerLength(in, length);
}

/// The length octets as DER has them (X.690, 10.1): definite, in the shortest form, in at most four octets. Fewer
/// octets than the first one announces is ASN_NO_MORE_DATA, before anything else is judged; then a long form of more
/// than four octets is ASN_VALUE_OVERFLOW whatever they hold, and the indefinite form, a leading zero octet or a long
/// form of a length below 128 is ASN_INVALID_ENCODING. Does not test that the content is there.
[[gnu::always_inline]] inline int readDerLength(Bytes& in, std::size_t& length) noexcept {
    if (in.empty()) return ASN_NO_MORE_DATA;
    const std::size_t first = in[0];
    if (first < 0x80) [[likely]] {
        length = first;
        in = in.subspan(1);
        return 0;
    }
    const std::size_t count = first & 0x7F;
    if (count == 0) return ASN_INVALID_ENCODING;
    if (count >= in.size()) return ASN_NO_MORE_DATA;
    if (count > 4) return ASN_VALUE_OVERFLOW;
    if (in[1] == 0) return ASN_INVALID_ENCODING;
    std::size_t value = 0;
    for (const unsigned char octet : in.subspan(1, count)) value = value << 8 | octet;
    if (value < 0x80) return ASN_INVALID_ENCODING;
    length = value;
    in = in.subspan(1 + count);
    return 0;
}

/// How many octets follow the first length octet of a definite length in the shortest form (X.690, 10.1).
constexpr unsigned int longFormOctets(unsigned int length) noexcept {
    return length < 0x80 ? 0 : (std::bit_width(length) + 7) / 8;
}

/// Writes that length at `at`, which has room for 1 + longFormOctets(length) octets.
inline void storeDerLength(unsigned char* at, unsigned int length) noexcept {
    const unsigned int count = longFormOctets(length);
    at[0] = static_cast<unsigned char>(count == 0 ? length : 0x80 | count);
    for (unsigned int i = count; i > 0; --i, length >>= 8) at[i] = static_cast<unsigned char>(length);
}

/// The content octets of an INTEGER without the leading octets that only repeat its sign (X.690, 8.3.2): a number
/// written with more, such as a serial number, is still the same number.
inline Bytes shortestForm(Bytes integer) noexcept {
    while (integer.size() > 1 && integer[0] == (integer[1] < 0x80 ? 0x00 : 0xFF)) integer = integer.subspan(1);
    return integer;
}

/// One element read in place.
struct BerElement {
    Bytes whole;    ///< The identifier, length and content octets.
    Bytes content;  ///< The content octets; for the indefinite form, without the end-of-contents octets.
};

/// How strictly an element is read.
enum class Encoding {
    kDer,       ///< X.690, 10.1: definite lengths in the shortest form, tag numbers in the shortest form.
    kBer,       ///< Either length form, of any number of octets: for files that other programs wrote in BER.
    kDefinite,  ///< As kBer, but only a definite length: an indefinite one is ASN_INDEFINITE_NOT_ALLOWED at the
                ///< element's head, before its content is read. For walks that hand on an element's whole octets.
};

/// Takes one element off the front of `in`, whose content must be all there. A shortfall anywhere is
/// ASN_NO_MORE_DATA; for DER, see readDerLength, and a tag number in a longer form than needed is
/// ASN_INVALID_ENCODING; for kDefinite, an indefinite length is ASN_INDEFINITE_NOT_ALLOWED.
template <Encoding encoding = Encoding::kDer>
[[gnu::always_inline]] inline int takeElement(Bytes& in, BerElement& element) noexcept {
    Bytes rest = in;
    if (!rest.empty() && (rest[0] & 0x1F) != 0x1F) [[likely]] {
        rest = rest.subspan(1);
    } else {
        BerIdentifier id;
        if (const int status = readBerIdentifier(rest, id); status != 0) return status;
        // X.690, 8.1.2.2 and 8.1.2.4.2 c: one octet for a number below 31, and no leading zero bits in the others.
        if (encoding == Encoding::kDer && (id.tag < 0x1F || in[1] == 0x80)) return ASN_INVALID_ENCODING;
    }
    std::size_t length = 0;
    if constexpr (encoding == Encoding::kDer) {
        if (const int status = readDerLength(rest, length); status != 0) return status;
    } else {
        BerLength ber;
        if (const int status = readBerLength(rest, ber); status != 0) return status;
        length = ber.value;
        if constexpr (encoding == Encoding::kDefinite) {
            if (!ber.definite) return ASN_INDEFINITE_NOT_ALLOWED;
        } else if (!ber.definite) {
            // The content runs to the end-of-contents octets that close it, past elements of either form within
            // (X.690, 8.1.3.6).
            Bytes inner = rest;
            for (std::size_t open = 1; open > 0;) {
                const bool closes = inner.size() >= 2 && inner[0] == 0 && inner[1] == 0;
                BerIdentifier innerId;
                BerLength innerLength;
                if (const int status = readBerIdentifier(inner, innerId); status != 0) return status;
                if (const int status = readBerLength(inner, innerLength); status != 0) return status;
                if (innerLength.value > inner.size()) return ASN_NO_MORE_DATA;
                inner = inner.subspan(innerLength.value);
                if (closes) --open;
                if (!innerLength.definite) ++open;
            }
            element = {in.first(in.size() - inner.size()), rest.first(rest.size() - inner.size() - 2)};
            in = inner;
            return 0;
        }
    }
    if (length > rest.size()) return ASN_NO_MORE_DATA;
    element = {in.first(in.size() - rest.size() + length), rest.first(length)};
    in = rest.subspan(length);
    return 0;
}

/// The content of the next element if it is DER and its identifier is the single octet `identifier` (a tag number
/// below 31); otherwise nothing, and `in` stays where it was. For walks over elements of a known shape.
[[gnu::always_inline]] inline std::optional<Bytes> takeContent(Bytes& in, unsigned char identifier) noexcept {
    if (in.size() < 2 || in[0] != identifier) return std::nullopt;
    // The short form inline, as nearly every element of a walk has it.
    std::size_t length = in[1], header = 2;
    if (length >= 0x80) [[unlikely]] {
        Bytes rest = in.subspan(1);
        if (readDerLength(rest, length) != 0) return std::nullopt;
        header = in.size() - rest.size();
    }
    if (length > in.size() - header) return std::nullopt;
    const Bytes content = in.subspan(header, length);
    in = in.subspan(header + length);
    return content;
}

}  // namespace zov
