// Looking a serial number up in the undecoded entries of a CRL.
//
// Nearly every entry is short, plain DER about another certificate, and is stepped over in place. The stepping only
// ever accepts what the engine would: whatever else comes up, the engine decodes it and has the last word.

#include "x509/crl_entries.h"

#include "asn1/readstate.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/generalname.h>

#include <algorithm>

namespace zov {
namespace {

constexpr char kSource[] = "x509";

bool sameBytes(Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

/// Whether each of the eight octets is a decimal digit: a digit has 3 in its high half, and keeps it when 6 is added.
bool allDigits(std::uint64_t octets) {
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030, kSixes = 0x0606060606060606;
    return (octets & kHigh) == kThrees && ((octets + kSixes) & kHigh) == kThrees;
}

/// The two forms of RFC 5280, 4.1.2.5.
[[gnu::always_inline]] inline bool isPlainTime(UniversalIdentifier form, Bytes text) {
    const size_t yearDigits = form == kGeneralizedTimeIdentifier ? 4 : 2;
    if (text.size() != yearDigits + 11 || text.back() != 'Z') return false;
    const int month = (text[yearDigits] - '0') * 10 + text[yearDigits + 1] - '0';
    // The 12 or 14 digits before the Z, in two words that overlap: on a list of a million entries, a loop over the
    // octets would take a third of the time of a look-up.
    const unsigned char* const digits = text.data();
    return allDigits(load64(digits)) && allDigits(load64(digits + text.size() - 9)) && month >= 1 && month <= 12;
}

/// An extension other than certificateIssuer with three or more arcs that take one octet each, like those of 2.5.29.
[[gnu::always_inline]] inline bool isPlainExtension(const EntryExtension& extension) {
    static constexpr unsigned char kCertificateIssuer[] = {0x55, 0x1D, 0x1D};
    const Bytes id = extension.id;
    if (id.size() < 2 || sameBytes(id, kCertificateIssuer)) return false;
    if (std::any_of(id.begin(), id.end(), [](unsigned char octet) { return octet > 0x7F; })) return false;
    return (!extension.critical || extension.critical->size() == 1) && !extension.value.empty();
}

/// Whether the next entry is plain and names no issuer; only then is `in` of further use. Gives its serial number.
/// Inlined, the reader of short parts steps over a plain entry in two thirds of the time.
[[gnu::always_inline]] inline bool takePlainEntry(Bytes& in, Bytes& serial) {
    RevokedEntry entry;
    if (!takeRevokedEntry<Encoding::kShortDer>(in, entry) || !entry.after.empty() ||
        !isPlainTime(entry.dateForm, entry.date)) {
        return false;
    }
    serial = entry.serial;
    EntryExtension extension;
    for (Bytes extensions = entry.extensions.value_or(Bytes()); !extensions.empty();) {
        if (!takeEntryExtension<Encoding::kShortDer>(extensions, extension) || !isPlainExtension(extension))
            return false;
    }
    return true;
}

Bytes skipUnrelatedEntries(Bytes entries, const RevokedQuery& query) {
    Bytes number;
    for (Bytes rest = entries; takePlainEntry(rest, number) && !query.seeks(number);) entries = rest;
    return entries;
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

}  // namespace

bool walkRevokedEntries(const RevokedQuery& query, ZOVASNRevokedCertificate& found) {
    IssuerInForce issuerInForce(query.crlIssuer);
    for (Bytes rest = query.entries;;) {
        rest = skipUnrelatedEntries(rest, query);
        if (rest.empty()) return false;
        rest = readEntry(rest, found);

        if (query.issuerMatters) issuerInForce.follow(found);
        if (!query.seeks(found.userCertificate.bytes())) continue;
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

// One pass notes the hash and offset of each entry in the order of the list; the index groups them after.
void RevokedIndex::build(const RevokedQuery& query) {
    length_ = query.entries.size();
    if (length_ > UINT32_MAX) ZOV_THROW(ZOVASNException, ASN_NO_MEMORY);
    SerialIndex::Builder serials(query.entries.size());
    ZOVASNRevokedCertificate entry;
    for (Bytes rest = query.entries; !rest.empty();) {
        const auto offset = static_cast<std::uint32_t>(rest.data() - query.entries.data());
        Bytes serial, next = rest;
        bool named = false;
        if (!takePlainEntry(next, serial)) {
            next = readEntry(rest, entry);
            if (next.size() == rest.size()) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
            serial = entry.userCertificate.bytes();
            IssuerInForce issuer(query.crlIssuer);
            issuer.follow(entry);
            named = issuer.isNamed();
        }
        serials.add(serial, offset);
        if (named) serials.addIssuer(offset);
        rest = next;
    }
    serials_ = std::move(serials).finish();
}

bool RevokedIndex::hasIssuer(std::optional<std::uint32_t> named, const RevokedQuery& query) const {
    IssuerInForce issuer(query.crlIssuer);
    if (named) {
        ZOVASNRevokedCertificate entry;
        readEntry(query.entries.subspan(*named), entry);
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
        if (!usable_) serials_.reset();
    });
    if (!usable_ || query.entries.size() != length_) return std::nullopt;

    // Of the entries sought, the first in the list, as the walk takes it.
    std::optional<std::uint32_t> first;
    serials_->forEachCandidate(query.serial, [&](std::uint32_t offset, std::optional<std::uint32_t> issuer) {
        const Bytes entry = query.entries.subspan(offset);
        const std::optional<Bytes> serial = serialOfEntry<Encoding::kShortDer>(entry);
        if (!serial) readEntry(entry, found);
        if (!query.seeks(serial ? *serial : found.userCertificate.bytes())) return true;
        if (query.issuerMatters && !hasIssuer(issuer, query)) return true;
        first = offset;
        return false;
    });
    if (!first) return false;
    readEntry(query.entries.subspan(*first), found);
    return true;
}

// An index is made and read only over octets as they were read or as last encoded. In between they may be those that
// get_value lent out writable, which a caller may write without a word until the next encoding: get_value itself is
// the change, and drops the index. Every other road drops it too: a new value from a setter, a read or a hook, through
// invalidate_value(); and a write after an encoding, through the invalidate_encoding() that it then needs.
bool RevokedIndex::search(const RawRevokedCertificates& list, RevokedQuery query, ZOVASNRevokedCertificate& found) {
    ZOV_CHECK_ASN(list.entries(query.entries));
    const bool settled = ReadState::unchanged(list) || list.is_encoding_valid();
    const std::optional<bool> indexed = settled ? of(list)->find(query, found) : std::nullopt;
    return indexed ? *indexed : walkRevokedEntries(query, found);
}

}  // namespace zov
