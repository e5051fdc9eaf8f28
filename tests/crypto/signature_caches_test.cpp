// The provider keeps imported keys and verdicts; neither may vouch for octets other than those that were checked.
#include "real_provider.h"
#include "support/der.h"

#include <zov/x509/x509.h>

#include <gtest/gtest.h>

using namespace zovtest;

namespace {

using Kry = ZOVKRYUtility;
using Verify = bool (*)(const ZOVKRYKey&, const ZOVASNCBuffer&, const ZOVASNCBuffer&, const ZOVKRYAlgorithmFactory*);

const std::string kMessage = "the message that was signed";

std::string flipped(std::string bytes, size_t at) {
    bytes.at(at) ^= 0x01;
    return bytes;
}

// The signatures come from the openssl command. Every check runs twice, so that the second is answered by the caches
// if anything is, and a forgery comes after the good signature has put its key and verdict there.
TEST(SignatureCaches, AForgedSignatureUnderAKeptKeyStillFails) {
    const struct {
        const char* algorithm;
        Verify verify;
        Verify sameKeyOtherHash;
    } schemes[] = {
        {"RSA -pkeyopt rsa_keygen_bits:2048", Kry::verifyData_SHA256WithRSA, Kry::verifyData_SHA384WithRSA},
        {"EC -pkeyopt group:P-256", Kry::verifyData_ECDSAWithSHA256, Kry::verifyData_ECDSAWithSHA384},
    };
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.algorithm);
        const GenpkeyPair signer(scheme.algorithm), other(scheme.algorithm);
        signer.dir.write("message", kMessage);
        other.dir.write("message", kMessage);
        const std::string signature = signer.dir.run("openssl dgst -sha256 -sign key message");
        const std::string otherSignature = other.dir.run("openssl dgst -sha256 -sign key message");
        const std::string changedMessage = flipped(kMessage, 4);

        const auto check = [&](Verify verify, const ZOVKRYKey& key, const std::string& message,
                               const std::string& sig) { return verify(key, viewOf(message), viewOf(sig), nullptr); };
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(check(scheme.verify, signer.publicKey, kMessage, signature));
            for (const size_t at : {size_t{0}, signature.size() / 2, signature.size() - 1}) {
                EXPECT_FALSE(check(scheme.verify, signer.publicKey, kMessage, flipped(signature, at))) << at;
            }
            EXPECT_FALSE(check(scheme.verify, signer.publicKey, changedMessage, signature));
            EXPECT_FALSE(check(scheme.verify, signer.publicKey, kMessage, otherSignature));
            EXPECT_FALSE(check(scheme.verify, other.publicKey, kMessage, signature));
            EXPECT_FALSE(check(scheme.sameKeyOtherHash, signer.publicKey, kMessage, signature));
            EXPECT_FALSE(check(scheme.verify, signer.publicKey, kMessage, signature.substr(0, signature.size() - 1)));
            EXPECT_TRUE(check(scheme.verify, other.publicKey, kMessage, otherSignature));
        }
    }
}

struct Certificate : ZOVASNx509Certificate {
    explicit Certificate(const std::string& der) { EXPECT_EQ(readInto(*this, der), 0); }
};

// Each octet of the signed part in turn, changed after the verdict on the original was kept.
TEST(SignatureCaches, ACertificateChangedByOneOctetFails) {
    const std::string der = readFile(pkitsPath("certs/GoodCACert.crt"));
    const Certificate issuer(readFile(pkitsPath("certs/TrustAnchorRootCertificate.crt")));
    ASSERT_TRUE(Kry::isSignedBy(Certificate(der), issuer, nullptr));

    const std::string tbs = derOf(Certificate(der).tbsCertificate);
    const size_t start = der.find(tbs);
    ASSERT_NE(start, std::string::npos);
    int changed = 0;
    for (size_t at = start; at < start + tbs.size(); ++at) {
        ZOVASNx509Certificate certificate;
        if (readInto(certificate, flipped(der, at)) != 0) continue;
        // A change that the encoder undoes, such as another non-zero octet for TRUE, leaves the signed octets alone.
        if (derOf(certificate.tbsCertificate) == tbs) continue;
        ++changed;
        EXPECT_FALSE(Kry::isSignedBy(certificate, issuer, nullptr)) << "octet " << at;
    }
    EXPECT_GT(changed, static_cast<int>(tbs.size()) / 2);
    EXPECT_TRUE(Kry::isSignedBy(Certificate(der), issuer, nullptr));
}

}  // namespace
