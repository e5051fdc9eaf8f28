// The entries of a CRL read in place, and an index of them by serial number (RFC 5280, 5.1.2.6). The library's
// look-up and the validation back end share this header; it is not installed. Each caller decides what a fault in an
// entry means to it, and which of several entries with one serial number counts: the library the first in the list
// with the number's very octets, or its OCSP responder with the number however written, and the back end the
// strongest listing of all.
#pragma once

#include "internal/asn1/ber.h"
#include "internal/runtime/hashmix.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace zov {

/// revokedCertificates ::= SEQUENCE OF SEQUENCE {
///     userCertificate INTEGER, revocationDate Time, crlEntryExtensions Extensions OPTIONAL }
struct RevokedEntry {
    Bytes serial;                     ///< The content octets of userCertificate, as written.
    UniversalIdentifier dateForm{};   ///< UTCTime or GeneralizedTime.
    Bytes date;                       ///< Its content octets, unread.
    std::optional<Bytes> extensions;  ///< The content octets of crlEntryExtensions.
    Bytes after;                      ///< What follows them in the entry, which is malformed unless empty.
};

/// Extension ::= SEQUENCE { extnID, critical DEFAULT FALSE, extnValue }   (RFC 5280, 4.1)
struct EntryExtension {
    Bytes id;                       ///< The content octets of extnID.
    std::optional<Bytes> critical;  ///< The content octets of critical, where it is written.
    Bytes value;                    ///< The content octets of extnValue.
};

// Each reader of entries below reads as BerCursor<encoding> does: kShortDer, the sizes that a plain entry's parts
// have, as a fast path that leaves the rest to a reader that takes more, or kDefinite, any definite length, as the
// engine takes it.

/// Takes off `in` the next SEQUENCE and the first element in it, of this identifier, as an entry and an extension
/// begin; gives that element's content and the rest of the SEQUENCE. Gives false, and takes nothing, if they are not
/// so.
template <Encoding encoding>
[[gnu::always_inline]] inline bool takeHead(BerCursor<encoding>& in, UniversalIdentifier first, Bytes& head,
                                            BerCursor<encoding>& rest) {
    BerCursor<encoding> after = in;
    const std::optional<BerCursor<encoding>> fields = after.enter(kSequenceIdentifier);
    rest = fields.value_or(BerCursor<encoding>());
    const std::optional<Bytes> content = fields ? rest.content(first) : std::nullopt;
    if (content) {
        head = *content;
        in = after;
    }
    return content.has_value();
}

/// Takes the next entry off `in` in place, or gives false and takes nothing. Only the shape is read: the date, the
/// extensions and what follows them are the caller's to judge.
template <Encoding encoding>
[[gnu::always_inline]] inline bool takeRevokedEntry(Bytes& in, RevokedEntry& entry) {
    BerCursor<encoding> rest(in), parts;
    if (!takeHead(rest, kIntegerIdentifier, entry.serial, parts)) return false;
    entry.dateForm = parts.nextIs(kGeneralizedTimeIdentifier) ? kGeneralizedTimeIdentifier : kUtcTimeIdentifier;
    const std::optional<Bytes> date = parts.content(entry.dateForm);
    if (!date) return false;
    entry.date = *date;
    entry.extensions = parts.atEnd() ? std::nullopt : parts.content(kSequenceIdentifier);
    entry.after = parts.rest();
    in = rest.rest();
    return true;
}

/// Takes the next extension off the content of crlEntryExtensions, or gives false and takes nothing.
template <Encoding encoding>
[[gnu::always_inline]] inline bool takeEntryExtension(Bytes& in, EntryExtension& extension) {
    BerCursor<encoding> rest(in), parts;
    if (!takeHead(rest, kObjectIdIdentifier, extension.id, parts)) return false;
    extension.critical = parts.content(kBooleanIdentifier);
    const std::optional<Bytes> value = parts.content(kOctetStringIdentifier);
    const bool whole = value && parts.atEnd();
    if (whole) {
        extension.value = *value;
        in = rest.rest();
    }
    return whole;
}

/// The serial number of the entry at the start of `entries`, as written, where it can be had in place.
template <Encoding encoding>
inline std::optional<Bytes> serialOfEntry(Bytes entries) {
    BerCursor<encoding> in(entries), rest;
    Bytes serial;
    return takeHead(in, kIntegerIdentifier, serial, rest) ? std::optional(serial) : std::nullopt;
}

/// The entries of one CRL by serial number, made once in the order of the list by a SerialIndex::Builder and then
/// read by any number of threads. Only the builder's finish() makes one, so that none is ever read half made.
///
/// It keeps 8 octets for every entry, and a fraction of an octet more: the entries' offsets grouped in buckets by a
/// hash of the serial number, each with 32 bits of that hash, a table of where each bucket
/// begins, and the entries that name a certificate issuer. A look-up reads one bucket of about 32 places, and the
/// entries only where the hash matches.
class SerialIndex {
public:
    class Builder;

    /// Calls `visit(offset, issuer)` for each entry that may have been added with a serial number equal to `serial` in
    /// shortest form, in the order of the list, until a call gives false; `issuer` is issuerFor(offset). The caller
    /// reads the entry to know its number, and decides which of several entries counts.
    template <class Visit>
    void forEachCandidate(Bytes serial, Visit&& visit) const {
        if (starts_.empty()) return;  // Only an index that was moved from has no table; it lists nothing.
        const std::uint32_t tag = serialTag(shortestForm(serial));
        const std::size_t bucket = bucketOf(tag);
        // finish() keeps the entries of a bucket in the order of the list.
        for (std::uint32_t at = starts_[bucket]; at < starts_[bucket + 1]; ++at) {
            if (places_[at] >> 32 != tag) continue;
            const auto offset = static_cast<std::uint32_t>(places_[at]);
            if (!visit(offset, issuerFor(offset))) return;
        }
    }
    /// The offset of the entry whose certificateIssuer is in force for the entry at `offset`, if any.
    std::optional<std::uint32_t> issuerFor(std::uint32_t offset) const {
        const auto named = std::upper_bound(issuers_.begin(), issuers_.end(), offset);
        return named == issuers_.begin() ? std::nullopt : std::optional(*std::prev(named));
    }
    /// The memory that it takes, roughly.
    std::size_t footprint() const {
        return places_size_ * sizeof(std::uint64_t) + starts_.size() * sizeof(std::uint32_t) +
               issuers_.size() * sizeof(std::uint32_t) + sizeof *this;
    }

private:
    // Entries in a bucket, on average: few enough to read in a few cache lines, and many enough that the table of
    // buckets stays in the cache while the entries are counted and placed.
    static constexpr std::size_t kPerBucket = 32;

    SerialIndex() = default;

    static int bucketBitsFor(std::size_t entries) { return std::bit_width(entries / kPerBucket); }
    /// Of the octets as given, which add() and forEachCandidate() give in shortest form: nearly every serial number
    /// takes 1 to 20 octets (RFC 5280, 4.1.2.2), which one or two multiplications of the hash cover.
    static std::uint32_t serialTag(Bytes serial) { return static_cast<std::uint32_t>(hashBytes(serial) >> 32); }
    std::size_t bucketOf(std::uint32_t tag) const { return bucketBits_ == 0 ? 0 : tag >> (32 - bucketBits_); }
    /// Sizes the table of buckets for this many bits and counts the entries of `listed` into it.
    void count(int bucketBits, const std::vector<std::uint64_t>& listed) {
        bucketBits_ = bucketBits;
        starts_.assign((std::size_t{1} << bucketBits_) + 1, 0);
        for (const std::uint64_t place : listed) ++starts_[bucketOf(static_cast<std::uint32_t>(place >> 32)) + 1];
    }

    int bucketBits_ = 0;
    std::vector<std::uint32_t> starts_;        // Where each bucket begins in places_, and then the end.
    std::unique_ptr<std::uint64_t[]> places_;  // 32 bits of the hash over the offset of the entry in the list.
    std::size_t places_size_ = 0;
    std::vector<std::uint32_t> issuers_;  // The entries from which a certificateIssuer is in force, in order.
};

/// Takes the entries of one list in their order, and then gives their index.
class SerialIndex::Builder {
public:
    /// For entries of `length` octets in all, at most 4 GiB.
    explicit Builder(std::size_t length) : length_(length) {
        listed_.reserve(std::min(length / kUsualEntrySize, kSampledEntries) + 1);
    }

    /// Notes the entry at `offset` in the entries, with this serial number as written, after every entry before it.
    /// It is keyed by the number in its shortest form, so that every way of writing one number shares a key.
    void add(Bytes serial, std::uint32_t offset) {
        if (listed_.size() == kSampledEntries && offset != 0) {
            const std::size_t expected = length_ * kSampledEntries / offset;
            listed_.reserve(expected + expected / 8);
            made_.count(bucketBitsFor(expected), listed_);
        }
        const std::uint32_t tag = serialTag(shortestForm(serial));
        listed_.push_back(std::uint64_t{tag} << 32 | offset);
        if (!made_.starts_.empty()) ++made_.starts_[made_.bucketOf(tag) + 1];
    }
    /// Notes that the entry at `offset`, the last one added, names the certificate issuer in force from it on
    /// (RFC 5280, 5.3.3).
    void addIssuer(std::uint32_t offset) { made_.issuers_.push_back(offset); }
    /// Groups what was added into buckets, and gives the index, which from then on is only read. It uses the builder
    /// up.
    SerialIndex finish() &&;

private:
    // A plain entry takes 20 octets at least; an estimate from its usual size wastes less, and one from the first
    // entries of the list less again.
    static constexpr std::size_t kUsualEntrySize = 32;
    static constexpr std::size_t kSampledEntries = 64;

    std::size_t length_;
    std::vector<std::uint64_t> listed_;  // The places in the order of the list.
    // The index as far as it is made: the issuers, and from the sampled entries on the count of each bucket.
    SerialIndex made_;
};

// Into a new table without filling it first. Swapping the entries in place would take less room, but it waits for one
// place after another to be read from memory, and so takes thrice the time.
inline SerialIndex SerialIndex::Builder::finish() && {
    if (made_.starts_.empty() || bucketBitsFor(listed_.size()) != made_.bucketBits_) {
        made_.count(bucketBitsFor(listed_.size()), listed_);
    }
    std::vector<std::uint32_t>& starts = made_.starts_;
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    made_.places_.reset(new std::uint64_t[listed_.size()]);
    made_.places_size_ = listed_.size();
    for (const std::uint64_t place : listed_)
        made_.places_[next[made_.bucketOf(static_cast<std::uint32_t>(place >> 32))]++] = place;
    listed_ = {};
    return std::move(made_);
}

}  // namespace zov
