// Finding a serial number among the undecoded entries of a CRL: by walking them, or through an index of them.
#pragma once

#include "internal/x509/revokedindex.h"

#include <zov/x509/crl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace zov {

/// How the serial number of an entry is matched with the one sought.
enum class SerialMatch {
    kOctets,  ///< By its very octets.
    kNumber,  ///< By the number, however either is written: BER lets an INTEGER repeat its sign octet (X.690, 8.3.2).
};

/// The content octets of revokedCertificates, and what is sought in them.
struct RevokedQuery {
    Bytes entries;
    const ZOVASNx500Name& crlIssuer;
    Bytes serial;
    bool issuerMatters;
    const ZOVASNx500Name& certificateIssuer;
    SerialMatch match = SerialMatch::kOctets;

    /// Whether an entry with this serial number, as written, is sought.
    bool seeks(Bytes entrySerial) const {
        const auto same = [](Bytes a, Bytes b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); };
        return match == SerialMatch::kNumber ? same(shortestForm(entrySerial), shortestForm(serial))
                                             : same(entrySerial, serial);
    }
};

/// Decodes into `found` the first entry that the query seeks by its serial number and, with `issuerMatters`, by the
/// certificate issuer in force for it (RFC 5280, 5.3.3); else gives false. An entry before it that does not decode,
/// or with `issuerMatters` a certificateIssuer that cannot be read, throws ZOVASNException.
bool walkRevokedEntries(const RevokedQuery& query, ZOVASNRevokedCertificate& found);

/// The entries of one CRL by serial number, built once over the first list that it is asked about, in a SerialIndex.
/// Copies decoded from the same DER may share it, on any number of threads. Of several entries that match it takes
/// the first in the list, as the walk does.
class RevokedIndex {
public:
    /// The walk's answer, or nothing if the walk must give it: for a list of another length than the one that it was
    /// built over, and for one with an entry that does not decode or a certificateIssuer that cannot be read.
    std::optional<bool> find(const RevokedQuery& query, ZOVASNRevokedCertificate& found);

    /// Decodes into `found` the first entry of `list`, which is present, that `query` seeks in the entries that `list`
    /// holds, whatever `query.entries` says; else gives false. It reads them through their index where it may, and
    /// throws as walkRevokedEntries does.
    static bool search(const RawRevokedCertificates& list, RevokedQuery query, ZOVASNRevokedCertificate& found);
    /// The index of the list as it stands; a new one if it has none.
    static std::shared_ptr<RevokedIndex> of(const RawRevokedCertificates& list);
    /// From now on `list` uses `index`, which must belong to a list decoded from the same DER.
    static void share(const RawRevokedCertificates& list, std::shared_ptr<RevokedIndex> index);

private:
    void build(const RevokedQuery& query);
    bool hasIssuer(std::optional<std::uint32_t> named, const RevokedQuery& query) const;

    std::once_flag built_;
    bool usable_ = false;
    std::size_t length_ = 0;
    std::optional<SerialIndex> serials_;
};

/// Lets every CRL decoded from one DER share the index of its entries.
void shareRevokedIndex(const ZOVASNCertificateList& crl, std::shared_ptr<RevokedIndex> index);

/// As ZOVASNTBSCertList::findRevokedCertificate of the list's own issuer, but for the first entry whose serial number
/// equals `serial` as a number, as path validation compares them: a CRL may pad one that a certificate does not.
bool findRevokedNumber(const ZOVASNTBSCertList& list, const ZOVASNInteger& serial, ZOVASNRevokedCertificate& entry);

}  // namespace zov
