// Validates a certificate as it came, which only a genuine one may survive. Then it signs the certificate or CRL anew,
// so that what lies behind the signature checks is reached too.
// Seeds: x509/PKITS_data/certs/*.crt
// Seeds: x509/PKITS_data/crls/*.crl
//
// Each input reaches some ten thousand of libFuzzer's features. Its entropic schedule keeps every feature that fewer
// inputs than its threshold have met in a list of rare ones, which it searches for each feature of each run; at the
// default threshold of 255 that list holds nearly every feature while the seeds are replayed, and the search cost more
// than the runs. With features that eight inputs have met counted common, the list stays short.
// Flags: -entropic_feature_frequency_threshold=8

#include "der_mutator.h"
#include "support/forging.h"

#include <set>

using namespace zovtest;

namespace {

// Each input starts from empty caches and leaves its heap as it found it. One input then covers the same whatever came
// before it, and libFuzzer runs it again to look for a leak only when something was really left behind. Every
// validation is over this provider, which a new one of its own replaces after each input, and the validators of the
// engines below keep nothing from one input to the next.
RenewedProvider& provider() {
    static RenewedProvider renewed;
    return renewed;
}

Engine& pkitsEngine() {
    static Engine pkits({pkitsRoot()}, pkitsAuthorities(), pkitsCrls(), &provider());
    return pkits;
}

void validateAsItCame(const ZOVASNx509Certificate& certificate) {
    Engine& pkits = pkitsEngine();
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
    // Signed once: the engine keeps what it read of a CRL for as long as the same bytes come back.
    static const std::string rootCrl = crlBy(root);
    const struct Renew {
        ~Renew() {
            provider().renew();
            pkitsEngine().renewValidator();
        }
    } renew;
    const std::string_view input = zov::asText({data, size});

    if (ZOVASNx509Certificate certificate; readInto(certificate, input) == 0) {
        validateAsItCame(certificate);
        // As a CA, and as a certificate under that CA: its names meet its own constraints.
        ZOVASNTBSCertificate& tbs = certificate.tbsCertificate;
        ZOVASNUtility::asncpy(tbs.validity, holder.tbs().validity);
        ZOVASNUtility::asncpy(tbs.subjectPublicKeyInfo, holder.tbs().subjectPublicKeyInfo);
        const std::string ca = reissued(tbs, root.tbs().subject, root);
        ZOVASNUtility::asncpy(tbs.subjectPublicKeyInfo, root.tbs().subjectPublicKeyInfo);
        Engine({root.der()}, {}, {rootCrl}, &provider()).validate(reissued(tbs, tbs.subject, holder), {ca});
    } else if (ZOVASNCertificateList crl; readInto(crl, input) == 0) {
        readInto(crl.tbsCertList.nextUpdate, tlv(0x18, timeIn(3600)));
        const Ders crls = {rootCrl, reissued(crl.tbsCertList, root.tbs().subject, root)};
        Engine({root.der()}, {}, crls, &provider()).validate(holder.der());
    }
    return 0;
} catch (const ZOVASNException&) {
    return 0;  // It decodes, but cannot be written again.
}
