// Validates a certificate as it came, which only a genuine one may survive. Then it signs the certificate or CRL anew,
// so that what lies behind the signature checks is reached too.
// Seeds: x509/PKITS_data/certs/*.crt
// Seeds: x509/PKITS_data/crls/*.crl

#include "der_mutator.h"
#include "support/forging.h"

#include <set>

using namespace zovtest;

namespace {

void validateAsItCame(const ZOVASNx509Certificate& certificate) {
    static const Engine pkits({pkitsRoot()}, pkitsAuthorities(), pkitsCrls());
    static const std::set<std::string> genuine = [] {
        std::set<std::string> bodies;
        for (const std::string& path : listFiles(pkitsPath("certs"), ".crt")) {
            bodies.insert(derOf(decoded<ZOVASNx509Certificate>(readFile(path))->tbsCertificate));
        }
        return bodies;
    }();
    pkits.settings().clear();
    const int verdict = pkits.validator().validateCertificate(certificate, nullptr);
    if (verdict == 0 && !genuine.contains(derOf(certificate.tbsCertificate))) std::abort();
}

template <class Tbs>
std::string reissued(Tbs& tbs, const ZOVASNx500Name& issuer, const Identity& signer) {
    ZOVASNUtility::asncpy(tbs.issuer, issuer);
    ZOVASNUtility::asncpy(tbs.signature, signer.certificate->signatureAlgorithm);
    return signedBy(signer, derOf(tbs), tbs.signature);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) try {
    static const Identity root = makeCa(), holder = makeLeaf(root);
    const std::string_view input = zov::asText({data, size});

    if (ZOVASNx509Certificate certificate; readInto(certificate, input) == 0) {
        validateAsItCame(certificate);
        // As a CA, and as a certificate under that CA: its names meet its own constraints.
        ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
        ZOVASNUtility::asncpy(tbs.validity, holder.tbs().validity);
        ZOVASNUtility::asncpy(tbs.subjectPublicKeyInfo, holder.tbs().subjectPublicKeyInfo);
        const std::string ca = reissued(tbs, root.tbs().subject, root);
        ZOVASNUtility::asncpy(tbs.subjectPublicKeyInfo, root.tbs().subjectPublicKeyInfo);
        Engine({root.der()}, {}, {crlBy(root)}).validate(reissued(tbs, tbs.subject, holder), {ca});
    } else if (ZOVASNCertificateList crl; readInto(crl, input) == 0) {
        readInto(crl.tbsCertList.nextUpdate, tlv(0x18, timeIn(3600)));
        const Ders crls = {crlBy(root), reissued(crl.tbsCertList, root.tbs().subject, root)};
        Engine({root.der()}, {}, crls).validate(holder.der());
    }
    return 0;
} catch (const ZOVASNException&) {
    return 0;  // It decodes, but cannot be written again.
}
