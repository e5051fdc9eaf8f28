// The provider keeps imported keys and verdicts; neither may vouch for octets other than those that were checked.
#include "operations.h"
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

// A provider's caches are its own, and end with it and the last verification that it made. Those made by a provider
// that has gone since still check, the second keeping its verdicts in the caches that it shares with the first, since
// it found the key that the first imported; a new provider knows neither. Both kinds of key make OpenSSL's form of
// themselves at their first check, here after the provider has gone.
TEST(SignatureCaches, VerificationsOutliveTheProviderThatMadeThem) {
    using Maker = ZOVKRYVerificationAlgorithm* (ZOVKRYAlgorithmFactory::*)(const ZOVKRYKey&) const;
    const struct {
        const char* algorithm;
        Maker make;
    } schemes[] = {
        {"EC -pkeyopt group:P-256", &ZOVKRYAlgorithmFactory::make_ECDSAWithSHA256_VerificationAlgorithm},
        {"RSA -pkeyopt rsa_keygen_bits:2048", &ZOVKRYAlgorithmFactory::make_SHA256WithRSA_VerificationAlgorithm},
    };
    for (const auto& scheme : schemes) {
        SCOPED_TRACE(scheme.algorithm);
        const GenpkeyPair signer(scheme.algorithm);
        signer.dir.write("message", kMessage);
        const std::string signature = signer.dir.run("openssl dgst -sha256 -sign key message");
        std::unique_ptr<ZOVKRYVerificationAlgorithm> first, second;
        {
            const std::unique_ptr<ZOVKRYAlgorithmFactory> provider(realProvider().duplicate());
            first = owned(((*provider).*scheme.make)(signer.publicKey));
            second = owned(((*provider).*scheme.make)(signer.publicKey));
        }
        const std::unique_ptr<ZOVKRYAlgorithmFactory> fresh(realProvider().duplicate());
        const auto third = owned(((*fresh).*scheme.make)(signer.publicKey));
        for (int round = 0; round < 2; ++round) {
            for (ZOVKRYVerificationAlgorithm* verification : {first.get(), second.get(), third.get()}) {
                EXPECT_TRUE(verification->verifyData(viewOf(kMessage), viewOf(signature)));
                EXPECT_FALSE(verification->verifyData(viewOf(flipped(kMessage, 0)), viewOf(signature)));
                EXPECT_FALSE(verification->verifyData(viewOf(kMessage), viewOf(flipped(signature, 8))));
            }
        }
    }
}

// A verdict's name carries the scheme with its settings, the key, the signature and the signed octets. The two checks
// of each pair differ in one of them and in their verdicts. Both keys are known beforehand, so that the first check
// keeps its verdict; the second must get its own all the same, which it would not if that part were missing from the
// name.
TEST(SignatureCaches, ChecksThatDifferInOnePartGetTheirOwnVerdicts) {
    using Scheme = std::function<bool(const ZOVKRYKey&, const ZOVASNCBuffer&, const ZOVASNCBuffer&)>;
    const auto pss = [](const char* maskHash, char saltLength) -> Scheme {
        return [parameters = std::make_shared<PssParameters>("SHA256", maskHash, std::string(1, saltLength))](
                   const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) {
            return Kry::verifyData_RSASSAPSS(key, *parameters, data, signature, nullptr);
        };
    };
    const auto plain = [](Verify verify) -> Scheme {
        return [verify](const ZOVKRYKey& key, const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) {
            return verify(key, data, signature, nullptr);
        };
    };
    const Scheme rsaSha256 = plain(Kry::verifyData_SHA256WithRSA), rsaSha384 = plain(Kry::verifyData_SHA384WithRSA),
                 ecdsaSha256 = plain(Kry::verifyData_ECDSAWithSHA256),
                 ecdsaSha384 = plain(Kry::verifyData_ECDSAWithSHA384), pssSalt32 = pss("SHA256", 32),
                 pssSalt20 = pss("SHA256", 20), pssMaskSha1 = pss("SHA1", 32);

    const ZOVKRYKeyPair rsa = Kry::generateKeyPair_RSA(2048, nullptr),
                        otherRsa = Kry::generateKeyPair_RSA(2048, nullptr);
    const ZOVKRYKeyPair ec = Kry::generateKeyPair_ECDSA(256, nullptr);
    const ZOVASNCBuffer message = viewOf(kMessage);
    const std::string bySha256 = bytesOf(Kry::signData_SHA256WithRSA(rsa.getPrivateKey(), message, nullptr));
    const std::string bySha384 = bytesOf(Kry::signData_SHA384WithRSA(rsa.getPrivateKey(), message, nullptr));
    const std::string byEcdsa = bytesOf(Kry::signData_ECDSAWithSHA256(ec.getPrivateKey(), message, nullptr));
    const std::string byPss = bytesOf(Kry::signData_RSASSAPSS(
        rsa.getPrivateKey(), PssParameters("SHA256", "SHA256", std::string(1, 32)), message, nullptr));
    const std::string changedMessage = withBitFlipped(kMessage, 4);

    struct Check {
        const Scheme& scheme;
        const ZOVKRYKey& key;
        const std::string& signature;
        const std::string& data;
        bool verifies;
    };
    const ZOVKRYKey &key = rsa.getPublicKey(), &otherKey = otherRsa.getPublicKey(), &ecKey = ec.getPublicKey();
    const std::string forged = withBitFlipped(bySha256, bySha256.size() / 2);
    const struct {
        const char* differs;
        Check first, second;
    } pairs[] = {
        {"scheme", {rsaSha256, key, bySha256, kMessage, true}, {pssSalt32, key, bySha256, kMessage, false}},
        {"scheme's hash", {rsaSha256, key, bySha384, kMessage, false}, {rsaSha384, key, bySha384, kMessage, true}},
        {"scheme's hash",
         {ecdsaSha256, ecKey, byEcdsa, kMessage, true},
         {ecdsaSha384, ecKey, byEcdsa, kMessage, false}},
        {"salt length", {pssSalt32, key, byPss, kMessage, true}, {pssSalt20, key, byPss, kMessage, false}},
        {"mask's hash", {pssSalt32, key, byPss, kMessage, true}, {pssMaskSha1, key, byPss, kMessage, false}},
        {"key", {rsaSha256, key, bySha256, kMessage, true}, {rsaSha256, otherKey, bySha256, kMessage, false}},
        {"signature", {rsaSha256, key, forged, kMessage, false}, {rsaSha256, key, bySha256, kMessage, true}},
        {"data", {rsaSha256, key, bySha256, kMessage, true}, {rsaSha256, key, bySha256, changedMessage, false}},
    };
    const auto run = [](const Check& check) {
        return check.scheme(check.key, viewOf(check.data), viewOf(check.signature));
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.differs);
        // A key's verdicts are kept from its second use on, so each is used first on other octets.
        for (const Check& check : {pair.first, pair.second}) {
            EXPECT_FALSE(check.scheme(check.key, viewOf(changedMessage + "!"), viewOf(check.signature)));
        }
        EXPECT_EQ(run(pair.first), pair.first.verifies);
        EXPECT_EQ(run(pair.second), pair.second.verifies);
        EXPECT_EQ(run(pair.first), pair.first.verifies);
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
