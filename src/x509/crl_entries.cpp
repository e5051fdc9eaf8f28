// Looking a serial number up in the undecoded entries of a CRL.
//
// Nearly every entry is short, plain DER about another certificate, and is stepped over in place. The stepping only
// ever accepts what the engine would: whatever else comes up, the engine decodes it and has the last word.

#include "x509/crl_entries.h"

#include "asn1/ber.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/generalname.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

namespace zov {
namespace {

constexpr char kSource[] = "x509";

bool sameBytes(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

std::uint64_t load64(const unsigned char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

std::uint64_t load32(const unsigned char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

/// Whether each of the eight octets is a decimal digit: a digit has 3 in its high half, and keeps it when 6 is added.
bool allDigits(std::uint64_t octets) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030, kSixes = 0x0606060606060606;
    return (octets & kHigh) == kThrees && ((octets + kSixes) & kHigh) == kThrees;
}

/// Takes the next element off `in` and gives its content, if it has this identifier and 1 to 127 octets of content,
/// the sizes that a plain entry's parts have. Otherwise gives nothing and takes nothing. Inlined, it steps over a
/// plain entry in two thirds of the time.
[[gnu::always_inline]] inline Bytes take(Bytes& in, UniversalIdentifier identifier) {
    // Those sizes take the short form; tested first, they leave the reader no other form to look for.
    if (in.size() < 2 || in[1] == 0 || in[1] > 127) return {};
    return takeContent(in, identifier).value_or(Bytes());
}

/// The two forms of RFC 5280, 4.1.2.5.
bool takePlainTime(Bytes& in) {
    const bool general = !in.empty() && in[0] == kGeneralizedTimeIdentifier;
    const size_t yearDigits = general ? 4 : 2;
    const Bytes text = take(in, general ? kGeneralizedTimeIdentifier : kUtcTimeIdentifier);
    if (text.size() != yearDigits + 11 || text.back() != 'Z') return false;
    const int month = (text[yearDigits] - '0') * 10 + text[yearDigits + 1] - '0';
    // The 12 or 14 digits before the Z, in two words that overlap: on a list of a million entries, a loop over the
    // octets would take a third of the time of a look-up.
    const unsigned char* const digits = text.data();
    return allDigits(load64(digits)) && allDigits(load64(digits + text.size() - 9)) && month >= 1 && month <= 12;
}

/// An extension other than certificateIssuer with three or more arcs that take one octet each, like those of 2.5.29.
bool takePlainExtension(Bytes& in) {
    static constexpr unsigned char kCertificateIssuer[] = {0x55, 0x1D, 0x1D};
    Bytes fields = take(in, kSequenceIdentifier);
    const Bytes id = take(fields, kObjectIdIdentifier);
    if (id.size() < 2 || sameBytes(id, kCertificateIssuer)) return false;
    if (std::any_of(id.begin(), id.end(), [](unsigned char octet) { return octet > 0x7F; })) return false;
    return take(fields, kBooleanIdentifier).size() <= 1 && !take(fields, kOctetStringIdentifier).empty() &&
           fields.empty();
}

/// Whether the next entry is plain and names no issuer; only then is `in` of further use. Gives its serial number.
bool takePlainEntry(Bytes& in, Bytes& serial) {
    Bytes fields = take(in, kSequenceIdentifier);
    serial = take(fields, kIntegerIdentifier);
    if (serial.empty() || !takePlainTime(fields)) return false;
    for (Bytes extensions = take(fields, kSequenceIdentifier); !extensions.empty();) {
        if (!takePlainExtension(extensions)) return false;
    }
    return fields.empty();
}

Bytes skipUnrelatedEntries(Bytes entries, Bytes serial) {
    Bytes number;
    for (Bytes rest = entries; takePlainEntry(rest, number) && !sameBytes(number, serial);) entries = rest;
    return entries;
}

/// The serial number of an entry that has been read before, where it can be had without the engine.
std::optional<Bytes> plainSerialAt(Bytes entry) {
    Bytes fields = take(entry, kSequenceIdentifier);
    const Bytes serial = take(fields, kIntegerIdentifier);
    return serial.empty() ? std::nullopt : std::optional(serial);
}

/// Reads the entry at the start of `in`, and gives what follows it.
Bytes readEntry(Bytes in, ZOVASNRevokedCertificate& entry) {
    ZOVASNCBuffer cursor(in);
    ZOV_CHECK_ASN(entry.read(cursor));
    return cursor.bytes();
}

/// GeneralNames that copy their first directory name out, even when a later name then fails the read.
class CertificateIssuerNames : public ZOVASNSequenceOf<ZOVASNGeneralName> {
public:
    explicit CertificateIssuerNames(ZOVASNx500Name& target) : target_(target) {}

    int decode_value(ZOVASNCBuffer& in, unsigned int length) override {
        const int status = ZOVASNSequenceOf::decode_value(in, length);
        const auto name =
            std::find_if(begin(), end(), [](const auto& each) { return each.selected() == GENERALNAME_directoryname; });
        found_ = name != end();
        if (found_) ZOVASNUtility::asncpy(target_, name->directoryName.value);
        return status;
    }

    bool found() const { return found_; }

private:
    ZOVASNx500Name& target_;
    bool found_ = false;
};

/// Whose certificates the entries are: the CRL issuer's, until an entry names another (RFC 5280, 5.3.3).
class IssuerInForce {
public:
    explicit IssuerInForce(const ZOVASNx500Name& crlIssuer) : current_(&crlIssuer) {}

    void follow(const ZOVASNRevokedCertificate& entry) {
        if (!entry.crlEntryExtensions.is_present()) return;
        for (const ZOVASNx509Extension& extension : entry.crlEntryExtensions) {
            if (extension.extnID.is_equal(ZOVASNOID::VALUE_certificateIssuer)) readIssuer(extension.extnValue.bytes());
        }
    }

    bool is(const ZOVASNx500Name& issuer) const { return ZOVASNx500Name::compare(*current_, issuer) == 0; }
    /// Whether an entry has named one.
    bool isNamed() const { return current_ == &named_; }

private:
    void readIssuer(Bytes value) {
        CertificateIssuerNames names(named_);
        ZOVASNCBuffer in(value);
        const int status = names.read(in);
        if (names.found()) {
            current_ = &named_;
            return;
        }
        // Going on would credit the entries that follow to the wrong issuer.
        ZOV_CHECK_ASN(status);
        ZOV_TRACE_MESSAGE(ZOVTrace::ASN, "certificateIssuer: no GENERALNAME_directoryname");
    }

    const ZOVASNx500Name* current_;
    ZOVASNx500Name named_;
};

// Both compilers have it on 64-bit targets.
__extension__ typedef unsigned __int128 Wide;

/// Multiplies into 128 bits and folds the halves, which mixes every bit of each word into every bit of the result.
std::uint64_t mix(std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15, kOther = 0xD6E8FEB86659FD93;
    const Wide product = static_cast<Wide>(a ^ kOdd) * (b ^ kOther);
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

/// Nearly every serial number takes 1 to 20 octets (RFC 5280, 4.1.2.2), which one or two multiplications cover: two
/// loads that overlap read 4 to 16 octets whole, and so tell apart any two numbers of the same length.
std::uint64_t hashOf(Bytes serial) {
    const unsigned char* at = serial.data();
    size_t rest = serial.size();
    std::uint64_t hash = rest;
    for (; rest > 16; at += 16, rest -= 16) hash = mix(load64(at) ^ hash, load64(at + 8));
    std::uint64_t first = 0, last = 0;
    if (rest >= 8) {
        first = load64(at);
        last = load64(at + rest - 8);
    } else if (rest >= 4) {
        first = load32(at);
        last = load32(at + rest - 4);
    } else if (rest > 0) {
        first = std::uint64_t{at[0]} << 16 | std::uint64_t{at[rest / 2]} << 8 | at[rest - 1];
    }
    return mix(first ^ hash, last ^ std::rotl(hash, 32));
}

/// The 32 bits of the hash that an index keeps.
std::uint32_t tagOf(Bytes serial) { return static_cast<std::uint32_t>(hashOf(serial) >> 32); }

// A plain entry takes 20 octets at least; an estimate from its usual size wastes less, and one from the first entries
// of the list less again.
constexpr size_t kUsualEntrySize = 32;
constexpr size_t kSampledEntries = 64;
// Entries in a bucket, on average: few enough to read in a few cache lines, and many enough that the table of buckets
// stays in the cache while the entries are counted and placed.
constexpr size_t kPerBucket = 32;

}  // namespace

bool walkRevokedEntries(const RevokedQuery& query, ZOVASNRevokedCertificate& found) {
    IssuerInForce issuerInForce(query.crlIssuer);
    for (Bytes rest = query.entries;;) {
        rest = skipUnrelatedEntries(rest, query.serial);
        if (rest.empty()) return false;
        rest = readEntry(rest, found);

        if (query.issuerMatters) issuerInForce.follow(found);
        if (!sameBytes(found.userCertificate.bytes(), query.serial)) continue;
        if (query.issuerMatters && !issuerInForce.is(query.certificateIssuer)) continue;
        return true;
    }
}

std::shared_ptr<RevokedIndex> RevokedIndex::of(const RawRevokedCertificates& list) {
    if (!list.index_) list.index_ = std::make_shared<RevokedIndex>();
    return list.index_;
}

void RevokedIndex::share(const RawRevokedCertificates& list, std::shared_ptr<RevokedIndex> index) {
    list.index_ = std::move(index);
}

void shareRevokedIndex(const ZOVASNCertificateList& crl, std::shared_ptr<RevokedIndex> index) {
    RevokedIndex::share(crl.tbsCertList.revokedCertificates, std::move(index));
}

namespace {

int bucketBitsFor(size_t entries) { return std::bit_width(entries / kPerBucket); }

}  // namespace

// One pass notes the hash and offset of each entry in the order of the list, and counts the entries of each bucket as
// far as the first entries tell how many there will be; a counting sort follows.
void RevokedIndex::build(const RevokedQuery& query) {
    length_ = query.entries.size();
    if (length_ > UINT32_MAX) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY);
    std::vector<std::uint64_t> listed;
    listed.reserve(std::min(length_ / kUsualEntrySize, kSampledEntries) + 1);
    ZOVASNRevokedCertificate entry;
    for (Bytes rest = query.entries; !rest.empty();) {
        const auto offset = static_cast<std::uint32_t>(rest.data() - query.entries.data());
        if (listed.size() == kSampledEntries) {
            const size_t expected = length_ * kSampledEntries / offset;
            listed.reserve(expected + expected / 8);
            count(listed, bucketBitsFor(expected));
        }
        Bytes serial, next = rest;
        if (!takePlainEntry(next, serial)) {
            next = readEntry(rest, entry);
            if (next.size() == rest.size()) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
            serial = entry.userCertificate.bytes();
            IssuerInForce issuer(query.crlIssuer);
            issuer.follow(entry);
            if (issuer.isNamed()) issuers_.push_back(offset);
        }
        const std::uint32_t tag = tagOf(serial);
        listed.push_back(std::uint64_t{tag} << 32 | offset);
        if (!starts_.empty()) ++starts_[bucketOf(tag) + 1];
        rest = next;
    }
    if (starts_.empty() || bucketBitsFor(listed.size()) != bucketBits_) count(listed, bucketBitsFor(listed.size()));
    group(listed);
}

void RevokedIndex::count(const std::vector<std::uint64_t>& listed, int bucketBits) {
    bucketBits_ = bucketBits;
    starts_.assign((size_t{1} << bucketBits_) + 1, 0);
    for (const std::uint64_t place : listed) ++starts_[bucketOf(static_cast<std::uint32_t>(place >> 32)) + 1];
}

// Into a new table without filling it first. Swapping the entries in place would take less room, but it waits for
// one place after another to be read from memory, and so takes thrice the time.
void RevokedIndex::group(const std::vector<std::uint64_t>& listed) {
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    std::vector<std::uint32_t> next(starts_.begin(), starts_.end() - 1);
    places_.reset(new std::uint64_t[listed.size()]);
    for (const std::uint64_t place : listed) {
        places_[next[bucketOf(static_cast<std::uint32_t>(place >> 32))]++] = place;
    }
}

bool RevokedIndex::hasIssuer(std::uint32_t offset, const RevokedQuery& query) const {
    const auto named = std::upper_bound(issuers_.begin(), issuers_.end(), offset);
    IssuerInForce issuer(query.crlIssuer);
    if (named != issuers_.begin()) {
        ZOVASNRevokedCertificate entry;
        readEntry(query.entries.subspan(*std::prev(named)), entry);
        issuer.follow(entry);
    }
    return issuer.is(query.certificateIssuer);
}

std::optional<bool> RevokedIndex::find(const RevokedQuery& query, ZOVASNRevokedCertificate& found) {
    std::call_once(built_, [&] {
        try {
            build(query);
            usable_ = true;
        } catch (const ZOVException&) {
            // The walk meets the same, where it matters.
        } catch (const std::bad_alloc&) {
        }
        if (!usable_) {
            starts_ = {};
            places_.reset();
            issuers_ = {};
        }
    });
    if (!usable_ || query.entries.size() != length_) return std::nullopt;

    const std::uint32_t tag = tagOf(query.serial);
    const size_t bucket = bucketOf(tag);
    std::optional<std::uint32_t> first;
    for (std::uint32_t at = starts_[bucket]; at < starts_[bucket + 1]; ++at) {
        const auto offset = static_cast<std::uint32_t>(places_[at]);
        if (places_[at] >> 32 != tag || (first && *first < offset)) continue;
        const Bytes entry = query.entries.subspan(offset);
        const std::optional<Bytes> serial = plainSerialAt(entry);
        if (!serial) readEntry(entry, found);
        if (!sameBytes(serial ? *serial : found.userCertificate.bytes(), query.serial)) continue;
        if (query.issuerMatters && !hasIssuer(offset, query)) continue;
        first = offset;
    }
    if (!first) return false;
    readEntry(query.entries.subspan(*first), found);
    return true;
}

}  // namespace zov
