// Looking a serial number up in a CRL: through the index of its entries where there is one, else by walking them.

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include "x509/crl_entries.h"

namespace {
constexpr char kSource[] = "x509";
}  // namespace

bool ZOVASNTBSCertList::findRevokedCertificate(const ZOVASNInteger& serial, ZOVASNRevokedCertificate& entry,
                                               bool issuerMatters, const ZOVASNx500Name& certificateIssuer) const {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "findRevokedCertificate");
    if (!revokedCertificates.is_present()) return false;
    zov::Bytes entries;
    ZOV_CHECK_ASN(revokedCertificates.entries(entries));

    const zov::RevokedQuery query{entries, issuer, serial.bytes(), issuerMatters, certificateIssuer};
    ZOVASNRevokedCertificate candidate;
    const std::optional<bool> indexed = zov::RevokedIndex::of(revokedCertificates)->find(query, candidate);
    if (!(indexed ? *indexed : zov::walkRevokedEntries(query, candidate))) return false;
    ZOVASNUtility::asncpy(entry, candidate);
    return true;
}
