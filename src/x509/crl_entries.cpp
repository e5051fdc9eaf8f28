// Looking a serial number up in the undecoded entries of a CRL.
//
// Nearly every entry is short, plain DER about another certificate, and is stepped over in place. The stepping only
// ever accepts what the engine would: whatever else comes up, the engine decodes it and has the last word.

#include "x509/crl_entries.h"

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

enum Identifier : unsigned char {
    kBoolean = 0x01,
    kInteger = 0x02,
    kOctetString = 0x04,
    kObjectID = 0x06,
    kUTCTime = 0x17,
    kGeneralizedTime = 0x18,
    kSequence = 0x30
};

bool sameBytes(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

/// Takes the next element off `in` and gives its content, if it has this identifier and 1 to 127 octets of content.
/// Otherwise gives nothing and takes nothing. Inlined, it steps over a plain entry in two thirds of the time.
[[gnu::always_inline]] inline Bytes take(Bytes& in, Identifier identifier) {
    if (in.size() < 2 || in[0] != identifier) return {};
    const size_t length = in[1];
    if (length == 0 || length > 127 || length > in.size() - 2) return {};
    const Bytes content = in.subspan(2, length);
    in = in.subspan(2 + length);
    return content;
}

/// The two forms of RFC 5280, 4.1.2.5.
bool takePlainTime(Bytes& in) {
    const bool general = !in.empty() && in[0] == kGeneralizedTime;
    const size_t yearDigits = general ? 4 : 2;
    const Bytes text = take(in, general ? kGeneralizedTime : kUTCTime);
    if (text.size() != yearDigits + 11 || text.back() != 'Z') return false;
    const int month = (text[yearDigits] - '0') * 10 + text[yearDigits + 1] - '0';
    // Without a branch for each octet, this takes a fraction of the time on a list of a million entries.
    bool digits = true;
    for (size_t at = 0; at + 1 < text.size(); ++at) digits &= static_cast<unsigned char>(text[at] - '0') <= 9;
    return month >= 1 && month <= 12 && digits;
}

/// An extension other than certificateIssuer with three or more arcs that take one octet each, like those of 2.5.29.
bool takePlainExtension(Bytes& in) {
    static constexpr unsigned char kCertificateIssuer[] = {0x55, 0x1D, 0x1D};
    Bytes fields = take(in, kSequence);
    const Bytes id = take(fields, kObjectID);
    if (id.size() < 2 || sameBytes(id, kCertificateIssuer)) return false;
    if (std::any_of(id.begin(), id.end(), [](unsigned char octet) { return octet > 0x7F; })) return false;
    return take(fields, kBoolean).size() <= 1 && !take(fields, kOctetString).empty() && fields.empty();
}

/// Whether the next entry is plain and names no issuer; only then is `in` of further use. Gives its serial number.
bool takePlainEntry(Bytes& in, Bytes& serial) {
    Bytes fields = take(in, kSequence);
    serial = take(fields, kInteger);
    if (serial.empty() || !takePlainTime(fields)) return false;
    for (Bytes extensions = take(fields, kSequence); !extensions.empty();) {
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
    Bytes fields = take(entry, kSequence);
    const Bytes serial = take(fields, kInteger);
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

/// Mixes every octet into the high half, from which the buckets are chosen. The words are multiplied apart, so
/// that the chain from one to the next is short.
std::uint64_t hashOf(Bytes serial) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15;
    std::uint64_t hash = serial.size();
    size_t at = 0;
    for (; serial.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, serial.data() + at, sizeof word);
        hash = std::rotl(hash, 29) ^ word * kOdd;
    }
    std::uint64_t rest = 0;
    for (; at < serial.size(); ++at) rest = rest << 8 | serial[at];
    hash = std::rotl(hash, 29) ^ rest * kOdd;
    return (hash ^ hash >> 31) * kOdd;
}

// A plain entry takes 20 octets at least; an estimate from its usual size wastes less.
constexpr size_t kUsualEntrySize = 32;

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

// One pass notes the offset and hash of each entry in the order of the list; a stable counting sort by bucket follows.
void RevokedIndex::build(const RevokedQuery& query) {
    length_ = query.entries.size();
    std::vector<std::uint64_t> hashed;  // The high half of the hash, and the offset.
    hashed.reserve(length_ / kUsualEntrySize + 1);
    ZOVASNRevokedCertificate entry;
    for (Bytes rest = query.entries; !rest.empty();) {
        const auto offset = static_cast<std::uint32_t>(rest.data() - query.entries.data());
        Bytes serial, next = rest;
        if (!takePlainEntry(next, serial)) {
            next = readEntry(rest, entry);
            if (next.size() == rest.size()) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
            serial = entry.userCertificate.bytes();
            IssuerInForce issuer(query.crlIssuer);
            issuer.follow(entry);
            if (issuer.isNamed()) issuers_.push_back(offset);
        }
        hashed.push_back((hashOf(serial) & ~std::uint64_t{UINT32_MAX}) | offset);
        rest = next;
    }

    bucketBits_ = std::bit_width(std::max<size_t>(hashed.size(), 1)) - 1;
    const auto bucket = [this](std::uint64_t each) { return each >> 32 >> (32 - bucketBits_); };
    starts_.assign((size_t{1} << bucketBits_) + 1, 0);
    for (const std::uint64_t each : hashed) ++starts_[bucket(each) + 1];
    std::partial_sum(starts_.begin(), starts_.end(), starts_.begin());
    offsets_.resize(hashed.size());
    // Each start moves on to the next bucket's as its entries are placed, and then moves back.
    for (const std::uint64_t each : hashed) offsets_[starts_[bucket(each)]++] = static_cast<std::uint32_t>(each);
    std::copy_backward(starts_.begin(), starts_.end() - 1, starts_.end());
    starts_[0] = 0;
}

size_t RevokedIndex::bucketOf(Bytes serial) const { return hashOf(serial) >> 32 >> (32 - bucketBits_); }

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
            offsets_ = {};
            issuers_ = {};
        }
    });
    if (!usable_ || query.entries.size() != length_) return std::nullopt;

    const size_t bucket = bucketOf(query.serial);
    for (std::uint32_t at = starts_[bucket]; at < starts_[bucket + 1]; ++at) {
        const Bytes entry = query.entries.subspan(offsets_[at]);
        const std::optional<Bytes> serial = plainSerialAt(entry);
        if (!serial) readEntry(entry, found);
        if (!sameBytes(serial ? *serial : found.userCertificate.bytes(), query.serial)) continue;
        if (query.issuerMatters && !hasIssuer(offsets_[at], query)) continue;
        if (serial) readEntry(entry, found);
        return true;
    }
    return false;
}

}  // namespace zov
