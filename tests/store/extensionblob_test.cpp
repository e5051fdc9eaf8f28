// The data that a store keeps with an entry's certificate.
#include "fixtures.h"
#include "support/test_provider.h"

#include <zov/asn1/zovasnutility.h>

using namespace zovtest;

namespace {

// Checks getExtensionBlob(), which finds a store's entry by its label and, depending on the object
// identifier, gives an extension of the certificate, the domain parameters of the key, or a
// symmetric key that it decrypts. Each test fills a ListStore and asks through blob(), which turns
// the outcome into one string: the value in hexadecimal or the status in decimal. Exceptions pass
// through it to the test.
constexpr unsigned int kSubjectKeyId[] = {2, 5, 29, 14};

// The value in hexadecimal, or the status.
std::string blob(const ZOVDataStore& store, const char* label, zov::Arcs arcs) {
    ZOVASNObjectID id;
    id.set_value(arcs);
    // Not empty at the start, so that the check below shows a failed call clearing what the caller
    // had in the buffer.
    ZOVBuffer value = bufferOf("stale");
    const int status = ZOVKRYUtility::getExtensionBlob(store, label, id, value);
    EXPECT_TRUE(status == 0 || value.empty());
    return status == 0 ? toHex(bytesOf(value)) : std::to_string(status);
}

// Sets the algorithm and no key data. That is enough for the DSA entries below, whose parameters
// are expected from the certificate.
ZOVKeyItem keyOf(ZOVKRYKey::Algorithm algorithm) {
    ZOVKRYKey key;
    key.setAlgorithm(algorithm);
    return {key, ZOVBuffer()};
}

TEST(ExtensionBlob, GivesExtensionsAndTellsMissesApart) {
    ListStore store;
    store.insertItem(pkitsItem("DSACACert"));
    EXPECT_EQ(blob(store, "DSACACert", kSubjectKeyId).substr(0, 4), "0414");
    EXPECT_EQ(blob(store, "absent", kSubjectKeyId), "574012");
    // This entry has no key. The next test adds a DSA key to the same certificate and then gets
    // the parameters.
    EXPECT_EQ(blob(store, "DSACACert", ZOVASNOID::VALUE_ZOV_DSAParms), "572007");
    EXPECT_EQ(blob(store, "DSACACert", ZOVASNOID::VALUE_ZOV_EncryptedSymmetricKey), "572017");
}

TEST(ExtensionBlob, GivesTheDomainParametersOfAnEntryWithItsKey) {
    const TempDir dir;
    const ZOVKeyItem key = runReq(dir, std::string(kNewEcKey) + " -x509");
    ListStore store;
    store.insertItem(ZOVKeyCertItem(key, ZOVCertItem(bufferOf(dir.read("out.der")), labelDer("ec"))));
    EXPECT_EQ(blob(store, "ec", ZOVASNOID::VALUE_ZOV_DiffieHellmanParms), "06082a8648ce3d030107");
    // The key decides which identifier fits: an EC key answers to the Diffie-Hellman one alone.
    EXPECT_EQ(blob(store, "ec", ZOVASNOID::VALUE_ZOV_DSAParms), "572007");

    for (const char* name : {"DSACACert", "DSAParametersInheritedCACert"}) {
        store.insertItem(ZOVKeyCertItem(keyOf(ZOVKRYKey::ALGORITHM_DSA), pkitsItem(name)));
    }
    const auto certificate = pkitsItem("DSACACert").getCertificate();
    EXPECT_EQ(blob(store, "DSACACert", ZOVASNOID::VALUE_ZOV_DSAParms),
              toHex(derOf(certificate->tbsCertificate.subjectPublicKeyInfo.algorithm.parameters)));
    // This certificate leaves its parameters to its issuer, so there is nothing to read, and the
    // caller gets an exception instead of a status.
    EXPECT_ZOV_THROW(blob(store, "DSAParametersInheritedCACert", ZOVASNOID::VALUE_ZOV_DSAParms), ZOVASNException,
                     ASN_NO_MORE_DATA);
}

TEST(ExtensionBlob, GivesTheGroupOfADiffieHellmanKey) {
    const std::string group = pemBodies(run("openssl genpkey -genparam -algorithm DH -pkeyopt group:ffdhe2048")).at(0);
    const ZOVASNCBuffer parameters = viewOf(group);
    ZOVASNx509Certificate certificate;
    ZOVKRYKey key;
    // Makes the certificate and the key from the given group, so the blob must return exactly the
    // bytes that openssl produced.
    ASSERT_EQ(ZOVASNUtility::makeCertKey(certificate, key, "CN=DH", "dh", 0, &parameters, ZOV_X509_V3, "", nullptr,
                                         nullptr, 0, nullptr, nullptr),
              0);
    ListStore store;
    store.insertItem(ZOVKeyCertItem(ZOVKeyItem(key, ZOVBuffer()), ZOVCertItem(certificate, labelDer("dh"))));
    EXPECT_EQ(blob(store, "dh", ZOVASNOID::VALUE_ZOV_DiffieHellmanParms), toHex(group));
}

TEST(ExtensionBlob, DecryptsASymmetricKeyWithTheStoresFactory) {
    const TempDir dir;
    const ZOVKeyItem key = runReq(dir, kNewRsaKey);
    const std::string wrapped = dir.run("printf secret | openssl pkeyutl -encrypt -inkey key.pem");
    // The ciphertext becomes the extension's value as it is, in a certificate for the same RSA
    // key, so the entry's private key can recover "secret".
    const std::string certificate = dir.run(
        "openssl req -x509 -key key.pem -subj /CN=rsa -outform DER"
        " -addext 1.3.6.1.4.999999999.999999999.999999999.718375.55524.2.5001=DER:" +
        toHex(wrapped));
    ListStore store;
    store.insertItem(ZOVKeyCertItem(key, ZOVCertItem(bufferOf(certificate), labelDer("rsa"))));
    EXPECT_EQ(blob(store, "rsa", ZOVASNOID::VALUE_ZOV_EncryptedSymmetricKey), toHex("secret"));

    // The entry is unchanged, so the failure shows that decryption takes its algorithms from the
    // factory set in the store.
    store.setAlgorithmFactory(new TestProvider("offers nothing"));
    EXPECT_ZOV_THROW(blob(store, "rsa", ZOVASNOID::VALUE_ZOV_EncryptedSymmetricKey), ZOVKRYException,
                     ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
}

}  // namespace
