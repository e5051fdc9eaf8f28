// Finding a serial number among the undecoded entries of a CRL: by walking them, or through an index of them.
#pragma once

#include <zov/x509/crl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zov {

/// The content octets of revokedCertificates, and what is sought in them.
struct RevokedQuery {
    Bytes entries;
    const ZOVASNx500Name& crlIssuer;
    Bytes serial;
    bool issuerMatters;
    const ZOVASNx500Name& certificateIssuer;
};

/// Decodes into `found` the first entry with the bytes of the serial number and, with `issuerMatters`, of the
/// certificate issuer in force for it (RFC 5280, 5.3.3); else gives false. An entry before it that does not decode,
/// or with `issuerMatters` a certificateIssuer that cannot be read, throws ZOVASNException.
bool walkRevokedEntries(const RevokedQuery& query, ZOVASNRevokedCertificate& found);

/// The entries of one CRL by serial number, built once over the first list that it is asked about. Copies decoded
/// from the same DER may share it, on any number of threads.
///
/// It keeps 8 octets for every entry, and a fraction of an octet more: the entries' places grouped in buckets by a
/// hash of the serial number, each with 32 bits of that hash, a table of where each bucket begins, and the entries
/// that name a certificate issuer. A look-up reads one bucket of about 32 places, and the DER only where the hash
/// matches; of several entries that match it takes the first in the list, as the walk does.
class RevokedIndex {
public:
    /// The walk's answer, or nothing if the walk must give it: for a list of another length than the one that it was
    /// built over, and for one with an entry that does not decode or a certificateIssuer that cannot be read.
    std::optional<bool> find(const RevokedQuery& query, ZOVASNRevokedCertificate& found);

    /// The index of the list as it stands; a new one if it has none.
    static std::shared_ptr<RevokedIndex> of(const RawRevokedCertificates& list);
    /// From now on `list` uses `index`, which must belong to a list decoded from the same DER.
    static void share(const RawRevokedCertificates& list, std::shared_ptr<RevokedIndex> index);

private:
    void build(const RevokedQuery& query);
    void count(const std::vector<std::uint64_t>& listed, int bucketBits);
    void group(const std::vector<std::uint64_t>& listed);
    bool hasIssuer(std::uint32_t offset, const RevokedQuery& query) const;
    std::size_t bucketOf(std::uint32_t hash) const { return bucketBits_ == 0 ? 0 : hash >> (32 - bucketBits_); }

    std::once_flag built_;
    bool usable_ = false;
    std::size_t length_ = 0;
    int bucketBits_ = 0;
    std::vector<std::uint32_t> starts_;        // Where each bucket begins in places_, and then the end.
    std::unique_ptr<std::uint64_t[]> places_;  // 32 bits of the hash over the offset of the entry in the list.
    std::vector<std::uint32_t> issuers_;       // The entries from which a certificateIssuer is in force, in order.
};

/// Lets every CRL decoded from one DER share the index of its entries.
void shareRevokedIndex(const ZOVASNCertificateList& crl, std::shared_ptr<RevokedIndex> index);

}  // namespace zov
