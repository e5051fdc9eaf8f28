// Looking a serial number up in a CRL: through the index of its entries where there is one, else by walking them.

#include <zov/asn1/zovasnutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include "x509/crl_entries.h"

namespace {

// Answers whether a CRL lists a serial number and hands back the matching entry. Both public
// lookups build a query and pass it to findIn; they differ in how serials and issuers are matched.
constexpr char kSource[] = "x509";

bool findIn(const ZOVASNTBSCertList& list, const zov::RevokedQuery& query, ZOVASNRevokedCertificate& entry) {
    if (!list.revokedCertificates.is_present()) return false;
    // The search decodes into a local, so one that misses or throws leaves the caller's entry as
    // it was.
    ZOVASNRevokedCertificate candidate;
    if (!zov::RevokedIndex::search(list.revokedCertificates, query, candidate)) return false;
    ZOVASNUtility::asncpy(entry, candidate);
    return true;
}

}  // namespace

bool ZOVASNTBSCertList::findRevokedCertificate(const ZOVASNInteger& serial, ZOVASNRevokedCertificate& entry,
                                               bool issuerMatters, const ZOVASNx500Name& certificateIssuer) const {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "findRevokedCertificate");
    // The entries stay empty here because search takes them from the list itself.
    return findIn(*this, {{}, issuer, serial.bytes(), issuerMatters, certificateIssuer}, entry);
}

bool zov::findRevokedNumber(const ZOVASNTBSCertList& list, const ZOVASNInteger& serial,
                            ZOVASNRevokedCertificate& entry) {
    ZOV_TRACE_SCOPE(ZOVTrace::ASN, "findRevokedNumber");
    // A serial of 05 also finds an entry written 00 05. With issuerMatters false, the second
    // issuer merely fills the reference.
    return findIn(list, {{}, list.issuer, serial.bytes(), false, list.issuer, SerialMatch::kNumber}, entry);
}
