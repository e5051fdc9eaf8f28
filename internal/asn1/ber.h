// Identifier and length octets (X.690, 8.1.2 and 8.1.3) read and written, and whole elements read in place over
// borrowed bytes through a cursor, inline because every element passes through them. The library and the back ends
// share this header; it is not installed.
//
// Each reader moves `in` past what it read, and leaves it alone when it fails.
#pragma once

#include <zov/runtime/asnbuffer.h>
#include <zov/runtime/zovapi.h>
#include <zov/runtime/zoverrors.h>

#include <bit>
#include <cstddef>
#include <optional>

namespace zov {

/// The universal types that the library reads in place or names by number (X.680, 8.6), by their identifier octets as
/// DER writes them (X.690, 8.1.2): the tag number, and 0x20 for the constructed ones. tagOf() gives the number.
enum UniversalIdentifier : unsigned char {
    kBooleanIdentifier = 0x01,
    kIntegerIdentifier = 0x02,
    kBitStringIdentifier = 0x03,
    kOctetStringIdentifier = 0x04,
    kNullIdentifier = 0x05,
    kObjectIdIdentifier = 0x06,
    kEnumeratedIdentifier = 0x0A,
    kUtf8StringIdentifier = 0x0C,
    kUtcTimeIdentifier = 0x17,
    kGeneralizedTimeIdentifier = 0x18,
    kSequenceIdentifier = 0x30,
    kSetIdentifier = 0x31,
};

/// A whole NULL element (X.690, 8.8.2), the parameters of an RSA algorithm identifier (RFC 4055, 5).
inline constexpr unsigned char kNullElement[] = {kNullIdentifier, 0x00};

/// The tag number of an identifier octet whose number is below 31 (X.690, 8.1.2.2).
constexpr unsigned int tagOf(unsigned char identifier) noexcept { return identifier & 0x1FU; }

/// The identifier octets of the context-specific tag [number], for a number below 31 (X.690, 8.1.2.2): constructed, as
/// every EXPLICIT tag and an IMPLICIT one of a constructed type are, or primitive, as an IMPLICIT one of a primitive
/// type is.
constexpr unsigned char constructedContext(unsigned int number) noexcept {
    return static_cast<unsigned char>(0xA0 | number);
}
constexpr unsigned char primitiveContext(unsigned int number) noexcept {
    return static_cast<unsigned char>(0x80 | number);
}

struct BerIdentifier {
    unsigned int tag = 0;
    int tagClass = 0;
    bool constructed = false;
};

struct BerLength {
    unsigned int value = 0;  ///< 0 for the indefinite form.
    bool definite = true;
    /// The short form, one octet below 128 (X.690, 8.1.3.4); the long and the indefinite forms lead with 128 or more.
    bool shortForm = true;
};

/// What the first identifier octet says (X.690, 8.1.2.2); a tag number of 31 announces the long form (8.1.2.4).
constexpr BerIdentifier identifierOf(unsigned char first) noexcept {
    return {first & 0x1FU, first >> 6, (first & 0x20) != 0};
}

/// Calls `onLongForm` before it reads a tag number in the long form (X.690, 8.1.2.4).
template <class OnLongForm>
inline int readBerIdentifier(Bytes& in, BerIdentifier& id, OnLongForm onLongForm) noexcept {
    if (in.empty()) return ASN_NO_MORE_DATA;
    id = identifierOf(in[0]);
    std::size_t used = 1;
    if (id.tag == 0x1F) [[unlikely]] {
        onLongForm();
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

inline int readBerIdentifier(Bytes& in, BerIdentifier& id) noexcept {
    return readBerIdentifier(in, id, [] {});
}

/// Does not test that the content is there.
inline int readBerLength(Bytes& in, BerLength& length) noexcept {
    if (in.empty()) return ASN_NO_MORE_DATA;
    const unsigned int first = in[0];
    if (first < 0x80) {
        length = {first, true, true};
        in = in.subspan(1);
        return 0;
    }
    const std::size_t count = first & 0x7F;
    length = {0, count != 0, false};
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

/// Whether `count` length octets of the long form are the fewest that hold `value`, as DER asks and as the library
/// writes (X.690, 10.1): a value below 128 takes the short form, and no octet of the long form leads with zeros.
constexpr bool isShortestLongForm(std::size_t value, std::size_t count) noexcept {
    return value >= 0x80 && count >= 1 && count <= sizeof value && value >> (8 * (count - 1)) != 0;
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
    std::size_t value = 0;
    for (const unsigned char octet : in.subspan(1, count)) value = value << 8 | octet;
    if (!isShortestLongForm(value, count)) return ASN_INVALID_ENCODING;
    length = value;
    in = in.subspan(1 + count);
    return 0;
}

/// Room for the identifier and length octets of any element that the library writes: those of a 32-bit tag number
/// (X.690, 8.1.2.4), and the long form of a 32-bit length (8.1.3.5).
inline constexpr std::size_t kLongestHeader = (1 + 5) + (1 + 4);

/// The identifier and length octets of an element as DER writes them (X.690, 8.1.2, 8.1.3 and 10.1): an identifier of
/// one octet, and the length in the shortest form, which is the short one below 128. Made once, then copied or compared
/// where the element goes. Without an identifier, the length octets alone, for an identifier that the caller writes.
class DerHeader {
public:
    constexpr explicit DerHeader(std::size_t length) noexcept : first_(1) {
        if (length < 0x80) {
            octets_[1] = static_cast<unsigned char>(length);
            end_ = 2;
            return;
        }
        const auto count = static_cast<unsigned char>((std::bit_width(length) + 7) / 8);
        octets_[1] = 0x80 | count;
        for (unsigned int i = count; i > 0; --i, length >>= 8) octets_[1 + i] = static_cast<unsigned char>(length);
        end_ = 2 + count;
    }
    constexpr DerHeader(unsigned char identifier, std::size_t length) noexcept : DerHeader(length) {
        octets_[0] = identifier;
        first_ = 0;
    }

    constexpr Bytes bytes() const noexcept { return Bytes(octets_).subspan(first_, end_ - first_); }
    constexpr std::size_t size() const noexcept { return end_ - first_; }
    /// Copies them to `at`, which has room for size() octets, and gives the octet after them.
    unsigned char* store(unsigned char* at) const noexcept {
        for (std::size_t i = first_; i < end_; ++i) *at++ = octets_[i];
        return at;
    }
    /// Appends them to a buffer that makes room as ZOVASNBuffer::appendUninitialized does.
    template <class Buffer>
    void appendTo(Buffer& out) const {
        store(out.appendUninitialized(size()));
    }

private:
    unsigned char octets_[2 + sizeof(std::size_t)] = {};
    unsigned char first_, end_ = 0;
};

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
    kShortDer,  ///< As kDer, but only 1 to 127 content octets, whose length is one octet, and a tag number below 31;
                ///< anything else is ASN_INVALID_ENCODING. A fast path over elements that nearly always are so, for a
                ///< caller who leaves the others to a reader that takes more.
};

/// A reader of the elements that follow one another in borrowed bytes, such as the content of a SEQUENCE. A call that
/// fails takes nothing. A walk over a known shape is a series of its calls, and goes into an element through a cursor
/// over its content.
template <Encoding encoding = Encoding::kDer>
class BerCursor {
public:
    constexpr BerCursor() noexcept = default;
    constexpr explicit BerCursor(Bytes in) noexcept : rest_(in) {}

    /// What is not read yet.
    constexpr Bytes rest() const noexcept { return rest_; }
    /// Whether all is read. A cursor over the content of an element of the indefinite form, which read() gives
    /// without its end-of-contents octets, is at its end there too.
    constexpr bool atEnd() const noexcept { return rest_.empty(); }
    /// Whether the next element has the identifier octet `identifier`.
    constexpr bool nextIs(unsigned char identifier) const noexcept { return !rest_.empty() && rest_[0] == identifier; }

    /// Takes the next element, whatever its identifier, whose content must be all there. A shortfall anywhere is
    /// ASN_NO_MORE_DATA; for DER, see readDerLength, and a tag number in a longer form than needed is
    /// ASN_INVALID_ENCODING; for kDefinite, an indefinite length is ASN_INDEFINITE_NOT_ALLOWED.
    [[gnu::always_inline]] int read(BerElement& element) noexcept {
        const Bytes in = rest_;
        if constexpr (encoding == Encoding::kShortDer) {
            if (in.size() < 2) return ASN_NO_MORE_DATA;
            const std::size_t length = in[1];
            if ((in[0] & 0x1F) == 0x1F || length == 0 || length > 0x7F) return ASN_INVALID_ENCODING;
            if (length > in.size() - 2) return ASN_NO_MORE_DATA;
            element = {in.first(2 + length), in.subspan(2, length)};
            rest_ = in.subspan(2 + length);
            return 0;
        }
        Bytes rest = in;
        BerIdentifier id;
        BerLength length;
        Bytes content;
        if (const int status = takeIdentifier(rest, id); status != 0) return status;
        if (const int status = takeLength(rest, length); status != 0) return status;
        if (const int status = takeContent(rest, length, content); status != 0) return status;
        element = {in.first(in.size() - rest.size()), content};
        rest_ = rest;
        return 0;
    }
    /// Takes the next element if its identifier octet is `identifier`, as the engine reads an element of a known
    /// type: ASN_NO_MORE_DATA at the end, ASN_WRONG_TYPE before another element, else as read().
    int read(unsigned char identifier, BerElement& element) noexcept {
        return nextIs(identifier) || atEnd() ? read(element) : ASN_WRONG_TYPE;
    }
    /// As read(), for walks that only ask whether.
    [[gnu::always_inline]] bool take(BerElement& element) noexcept { return read(element) == 0; }
    [[gnu::always_inline]] bool skip() noexcept {
        BerElement element;
        return take(element);
    }
    /// The content of the next element if read() takes it and its identifier is the single octet `identifier` (a tag
    /// number below 31); otherwise nothing. The short length form is read inline, as nearly every element of a walk
    /// over a known shape has it.
    [[gnu::always_inline]] std::optional<Bytes> content(unsigned char identifier) noexcept {
        const Bytes in = rest_;
        if constexpr (encoding == Encoding::kShortDer) {
            // Tested first, the length leaves no other form to look for.
            if (in.size() < 2 || in[1] == 0 || in[1] > 0x7F || in[0] != identifier) return std::nullopt;
        } else {
            if (in.size() < 2 || in[0] != identifier) return std::nullopt;
            if (in[1] >= 0x80) [[unlikely]] {
                BerElement element;
                if (read(element) != 0) return std::nullopt;
                return element.content;
            }
        }
        const std::size_t length = in[1];
        if (length > in.size() - 2) return std::nullopt;
        rest_ = in.subspan(2 + length);
        return in.subspan(2, length);
    }
    /// A cursor over that content.
    [[gnu::always_inline]] std::optional<BerCursor> enter(unsigned char identifier) noexcept {
        const std::optional<Bytes> inner = content(identifier);
        return inner ? std::optional(BerCursor(*inner)) : std::nullopt;
    }

    /// The identifier and the length octets of the next element, for readers that go into its content themselves;
    /// the cursor is then at the content. One at a time, for those that judge the identifier first, as the engine does.
    /// Each refuses what read() refuses of them, with its status. Not for kShortDer, which reads whole elements only.
    int readHeader(BerIdentifier& id, BerLength& length) noexcept requires(encoding != Encoding::kShortDer) {
        Bytes rest = rest_;
        if (const int status = takeIdentifier(rest, id); status != 0) return status;
        if (const int status = takeLength(rest, length); status != 0) return status;
        rest_ = rest;
        return 0;
    }
    int readIdentifier(BerIdentifier& id) noexcept requires(encoding != Encoding::kShortDer) {
        return takeIdentifier(rest_, id);
    }
    int readLength(BerLength& length) noexcept requires(encoding != Encoding::kShortDer) {
        return takeLength(rest_, length);
    }
    /// Then the content of the element whose length octets gave `length`, which must be all there, as read() takes it:
    /// for the indefinite form, up to the end-of-contents octets that close it, which are taken as well.
    int readContent(const BerLength& length, Bytes& content) noexcept requires(encoding != Encoding::kShortDer) {
        return takeContent(rest_, length, content);
    }
    /// Whether the end-of-contents octets come next, and takes them if they do.
    constexpr bool atEndOfContents() const noexcept { return zov::atEndOfContents(rest_); }
    bool takeEndOfContents() noexcept {
        if (!atEndOfContents()) return false;
        rest_ = rest_.subspan(2);
        return true;
    }

private:
    // The rule of this encoding for each part of an element, which read() and the header calls share. Each moves `in`
    // past what it takes, and leaves it alone when it fails.
    [[gnu::always_inline]] static int takeIdentifier(Bytes& in, BerIdentifier& id) noexcept {
        // The one octet of a tag number below 31, which nearly every element has, is read inline.
        if (!in.empty() && (in[0] & 0x1F) != 0x1F) [[likely]] {
            id = identifierOf(in[0]);
            in = in.subspan(1);
            return 0;
        }
        const Bytes at = in;
        if (const int status = readBerIdentifier(in, id); status != 0) return status;
        // X.690, 8.1.2.2 and 8.1.2.4.2 c: one octet for a number below 31, and no leading zero bits in the others.
        if (encoding == Encoding::kDer && (id.tag < 0x1F || at[1] == 0x80)) {
            in = at;
            return ASN_INVALID_ENCODING;
        }
        return 0;
    }
    [[gnu::always_inline]] static int takeLength(Bytes& in, BerLength& length) noexcept {
        if constexpr (encoding == Encoding::kDer) {
            std::size_t value = 0;
            if (const int status = readDerLength(in, value); status != 0) return status;
            length = {static_cast<unsigned int>(value), true, value < 0x80};  // Of at most four octets.
            return 0;
        } else {
            Bytes rest = in;
            if (const int status = readBerLength(rest, length); status != 0) return status;
            if (encoding == Encoding::kDefinite && !length.definite) return ASN_INDEFINITE_NOT_ALLOWED;
            in = rest;
            return 0;
        }
    }
    [[gnu::always_inline]] static int takeContent(Bytes& in, const BerLength& length, Bytes& content) noexcept {
        if constexpr (encoding == Encoding::kBer) {
            if (!length.definite) {
                // The content runs to the end-of-contents octets that close it, past elements of either form within
                // (X.690, 8.1.3.6).
                Bytes inner = in;
                for (std::size_t open = 1; open > 0;) {
                    const bool closes = zov::atEndOfContents(inner);
                    BerIdentifier innerId;
                    BerLength innerLength;
                    if (const int status = takeIdentifier(inner, innerId); status != 0) return status;
                    if (const int status = takeLength(inner, innerLength); status != 0) return status;
                    if (innerLength.value > inner.size()) return ASN_NO_MORE_DATA;
                    inner = inner.subspan(innerLength.value);
                    if (closes) --open;
                    if (!innerLength.definite) ++open;
                }
                content = in.first(in.size() - inner.size() - 2);
                in = inner;
                return 0;
            }
        }
        if (length.value > in.size()) return ASN_NO_MORE_DATA;
        content = in.first(length.value);
        in = in.subspan(length.value);
        return 0;
    }

    Bytes rest_;
};

}  // namespace zov
