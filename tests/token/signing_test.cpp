// Signing with token keys, checked by the openssl command.
#include "softhsm.h"

#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>

namespace zovtest::token {
namespace {

// Puts keys on a SoftHSM token and signs with them through factories attached by description. The
// checks use the openssl command or the public key, so a signature is not judged by the token that
// made it.
class TokenSigning : public SoftHsm {
protected:
    // Afterwards no manager is left, and the module is finalised.
    ZOVKRYKey putOnToken(const Identity& identity, std::string_view label) const {
        // The store is local and closes on return. The key handed back must therefore lead to its
        // token without it, through whichever factory is attached later.
        ZOVSlotDataStore store = openStore();
        store.insertItem(pairItem(identity, label));
        return keyOf(store, label);
    }

    ZOVKRYAttachInfo::PKCS11 description(std::string_view pin = kPin) const {
        return {kModule, slotId, passwordOf(pin)};
    }

    static Identity makeRsaCa() {
        return makeIdentity("CN=RSA CA", nullptr, caExtensions(), ZOVKRYUtility::generateKeyPair_RSA(2048, nullptr));
    }
};

TEST_F(TokenSigning, IssuesCertificatesThatOpenSslAccepts) {
    const Identity rsa = makeRsaCa(), p256 = makeCa();
    const Identity p521 =
        makeIdentity("CN=P-521 CA", nullptr, caExtensions(), ZOVKRYUtility::generateKeyPair_ECDSA(512, nullptr));
    const ZOVKRYKey rsaKey = putOnToken(rsa, "rsa"), p256Key = putOnToken(p256, "p256"),
                    p521Key = putOnToken(p521, "p521");

    // The software factory goes in first and the token second, with a wrong PIN in between. That
    // failure must leave the composite fit for the attachment that follows.
    auto original = std::make_unique<ZOVKRYCompositeAlgorithmFactory>();
    original->attachImpl(ZOVKRYAttachInfo::SOFTWARE(false, 0, 0, 0, false, false, false));
    EXPECT_ZOV_THROW(original->attachImpl(description("wrong")), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_SESSIONFUNCTION_FAILED);
    EXPECT_TRUE(original->attachImpl(description())->isKindOf("PKCS11KRYAlgorithmFactory"));
    const auto factory = own(original->duplicate());
    // Destroying the original before any signing proves that the duplicate keeps its own hold on
    // the attached implementations.
    original.reset();

    // The members are references, so the identities and keys above must outlive the loop. The
    // empty algorithm leaves the choice to makeCert.
    const struct {
        const Identity& ca;
        const ZOVKRYKey& key;
        const char* algorithm;
    } cases[] = {{rsa, rsaKey, "rsawithsha256"},     {rsa, rsaKey, "rsawithsha512"},
                 {rsa, rsaKey, "rsawithsha3_256"},   {p256, p256Key, ""},
                 {p256, p256Key, "ecdsawithsha512"}, {p521, p521Key, "ecdsawithsha384"}};
    std::string files;
    for (const auto& c : cases) {
        ZOVASNx509Certificate leaf;
        ZOVASNUtility::makeCert(leaf, makeKeys().getPublicKey(), c.key, "CN=leaf", c.algorithm, ZOV_X509_V3, "",
                                c.ca.certificate.get(), 0, nullptr, factory.get());
        // The file is named after the algorithm, so each case needs a different one. A repeated
        // name would overwrite an earlier leaf, which would then go unverified.
        files += " " + dir.write(std::string("leaf-") + c.algorithm, pemOf("CERTIFICATE", derOf(leaf)));
    }
    dir.write("roots.pem", rsa.pem() + p256.pem() + p521.pem());
    dir.run("openssl verify -CAfile roots.pem" + files);
}

TEST_F(TokenSigning, SignsWithPssInStepsAfterTheFactoryIsGone) {
    const Identity ca = makeRsaCa();
    const ZOVKRYKey key = putOnToken(ca, "rsa");
    dir.write("public.der", bytesOf(ca.publicKey.getKeyBlob()));
    // Must equal the two pieces passed to signDataUpdate, joined: "in two" and " parts".
    dir.write("message", "in two parts");

    auto factory = std::make_unique<ZOVKRYCompositeAlgorithmFactory>();
    factory->attachImpl(description());
    ZOVASNRSASSAPssParms parameters;
    // The digest and the salt length of 17 have to agree with the options of the openssl command
    // at the end.
    ZOVASNUtility::encodePSSParams(parameters, "SHA384", "SHA384", 17);
    const auto signer = own(factory->make_RSASSAPSS_SignatureAlgorithm(key, parameters));
    ASSERT_TRUE(signer);
    // Null parameters are accepted as well and still yield a signer.
    EXPECT_TRUE(own(factory->make_RSASSAPSS_SignatureAlgorithm(key, ZOVASNNull())));
    // The standard defines only 1 for the trailer field. The factory answers 2 with null and not
    // with an exception.
    parameters.trailerField.value.set_value(2L);
    EXPECT_FALSE(own(factory->make_RSASSAPSS_SignatureAlgorithm(key, parameters)));
    // From here on the signer has to work alone, with whatever it took from the factory when it
    // was made.
    factory.reset();

    signer->signDataInit();
    signer->signDataUpdate(viewOf("in two"));
    signer->signDataUpdate(viewOf(" parts"));
    dir.write("signature", bytesOf(signer->signDataFinal()));
    dir.run(
        "openssl dgst -sha384 -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:17 -keyform DER -verify public.der "
        "-signature signature message");
}

TEST_F(TokenSigning, EachKeyFindsItsOwnTokenAndOthersAreLeftAlone) {
    const unsigned long secondSlot = makeToken("second");
    const Identity first = makeCa(), second = makeCa();
    const ZOVKRYKey firstKey = putOnToken(first, "key");
    ZOVSlotDataStore store(passwordOf(kPin), *openSlot(secondSlot));
    // The key passed in belongs to the first token, so the store of the second one refuses it.
    EXPECT_ZOV_THROW(store.insertItem(pairItem(first, "key", &firstKey)), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_TOKEN_LABEL_MISMATCH);
    // Both tokens now hold a key labelled "key", so the label alone cannot tell them apart.
    store.insertItem(pairItem(second, "key"));

    ZOVKRYCompositeAlgorithmFactory factory;
    const ZOVKRYAlgorithmFactory& token = *factory.attachImpl(description());
    // No PIN is passed for this slot, while the store opened with the PIN above is still alive.
    factory.attachImpl(ZOVKRYAttachInfo::PKCS11(kModule, secondSlot, {}));
    // The keys are used in the opposite order to the attachments, so neither the first nor the
    // last factory can simply serve both.
    for (const auto& [identity, key] : {std::pair(&second, keyOf(store, "key")), std::pair(&first, firstKey)}) {
        const ZOVBuffer signature = ZOVKRYUtility::signData_ECDSAWithSHA256(key, viewOf("x"), &factory);
        // Verification gets the identity's public key and no factory, so it does not go through
        // the composite that signed.
        EXPECT_TRUE(
            ZOVKRYUtility::verifyData_ECDSAWithSHA256(identity->publicKey, viewOf("x"), signature.get(), nullptr));
    }
    // A key that is not on the token gives null. A key that is on it but does not suit the
    // algorithm, as the EC key for RSA below, throws.
    EXPECT_EQ(token.make_ECDSAWithSHA256_SignatureAlgorithm(first.privateKey), nullptr);
    EXPECT_ZOV_THROW(token.make_SHA256WithRSA_SignatureAlgorithm(firstKey), ZOVPKCS11Exception,
                     ZOVPKCS11_ERR_INVALID_KEY);
}

}  // namespace
}  // namespace zovtest::token
