// Hybrid encryption to DH, EC and Kyber keys.
#include "operations.h"
#include "support/heapwatch.h"

#include <zov/asn1/asnoid.h>
#include <zov/crypto/zovkryutility_hybrid.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/x509/algorithmid.h>

using namespace zovtest;

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using Utility = ZOVKRYUtility;
using enum ZOVKRYKey::Algorithm;

constexpr int kNotSupported = ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED;
// The Kyber test cuts its shared secrets from this text, the longest being 33 bytes. The text is
// exactly 33 characters long. If it were shorter, substr would return less without complaint and
// the last length would no longer be tested.
const std::string kText = "for the holder of the private key";

// The same call serves DH, EC and Kyber recipients, since the key's algorithm decides how the
// secret is agreed on. A null factory stands for the default provider.
std::string encrypt(const ZOVKRYKey& key, const std::string& text, const Factory* factory = nullptr) {
    return bytesOf(Utility::encryptData_DH(key, bufferOf(text), nullptr, factory));
}

std::string decrypt(const ZOVKRYKey& key, const std::string& message, const Factory* factory = nullptr) {
    return bytesOf(Utility::decryptData_DH(key, bufferOf(message), nullptr, factory));
}

/// The fields of a message, with the texts that peers depend on written out again.
struct Message {
    explicit Message(const std::string& bytes) : header(bytes.substr(0, 8)) {
        // The view is cut from a string_view, not from the string. bytes.substr(8) would make a
        // temporary that dies at the end of this statement, leaving `rest` dangling.
        ZOVASNCBuffer rest = viewOf(std::string_view(bytes).substr(8));
        ZOVASNSubjectPublicKeyInfo info;
        // Reading moves `rest` past the public key structure, so what is left afterwards is the
        // AES-GCM output. This has to come before `sealed` is taken.
        EXPECT_EQ(info.read(rest), 0);
        ephemeral = derOf(info);
        sealed = bytesOf(rest);
    }
    // Opens the message with a given AES key and no key agreement. The two texts are literals here
    // because a round trip would still pass if the library changed them on both sides at once,
    // while messages from existing peers would stop opening.
    std::string openWith(const std::string& aesKey) const {
        return bytesOf(Utility::decryptData_AESGCM(secretKey(ALGORITHM_AES, aesKey), viewOf(header), viewOf("ZOVNONCE"),
                                                   viewOf("ZOVDHAESGCM"), true, viewOf(sealed), nullptr, nullptr));
    }

    std::string header, ephemeral, sealed;
};

TEST(Hybrid, RoundTripsForDhAndEcKeys) {
    for (const ZOVKRYKeyPair& pair :
         {Utility::generateKeyPair_DH(2048, nullptr), Utility::generateKeyPair_ECDSA(256, nullptr),
          Utility::generateKeyPair_ECDSA(521, nullptr)}) {
        // The empty text matters: its message still holds a header, an ephemeral key and sealed
        // data, and must open to an empty string rather than fail.
        for (const std::string& text : {std::string(), kText, std::string(100'000, 'x')}) {
            EXPECT_EQ(decrypt(pair.getPrivateKey(), encrypt(pair.getPublicKey(), text)), text);
        }
        // Encrypting one text twice to one key must share nothing: a repeated header or ephemeral
        // key would show that the random part is not fresh for each message.
        const Message first(encrypt(pair.getPublicKey(), kText)), second(encrypt(pair.getPublicKey(), kText));
        EXPECT_NE(first.header, second.header);
        EXPECT_NE(first.ephemeral, second.ephemeral);
        EXPECT_NE(first.sealed, second.sealed);
    }
}

TEST(Hybrid, TheKeyIsTheStartOfTheSecretThatOpensslDerives) {
    const TempDir folder;
    // P-384 gives a secret of 48 bytes, longer than the 32 of an AES-256 key. With P-256 the
    // secret would be exactly 32 bytes, and the test could not tell a cut from no cut.
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_ECDSA(384, nullptr);
    const Message message(encrypt(pair.getPublicKey(), kText));
    writePair(folder, "own", pair);
    // The ephemeral key is already a DER public key structure, so openssl can read it as the peer
    // key without conversion.
    folder.write("peer", message.ephemeral);
    const std::string secret =
        folder.run("openssl pkeyutl -derive -keyform DER -inkey own.key -peerform DER -peerkey peer");
    EXPECT_EQ(message.openWith(secret.substr(0, 32)), kText);
}

TEST(Hybrid, AChangedOrCutMessageOrAnotherKeyThrows) {
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_ECDSA(256, nullptr);
    const ZOVKRYKey& key = pair.getPrivateKey();
    const std::string message = encrypt(pair.getPublicKey(), kText);
    // Covers a flip in each byte and each shorter length from 0 to size - 1. The check accepts the
    // base exception because the failing step depends on the position: the structure, the curve
    // point or the authenticated decryption.
    for (size_t i = 0; i < message.size(); ++i) {
        EXPECT_THROW(decrypt(key, withBitFlipped(message, i)), ZOVException) << i;
        EXPECT_THROW(decrypt(key, message.substr(0, i)), ZOVException) << i;
    }
    // Seven bytes do not fill the 8-byte header, so the cut itself fails. With exactly eight, the
    // header is complete and the error comes from reading a public key out of nothing.
    EXPECT_ZOV_THROW(decrypt(key, message.substr(0, 7)), ZOVASNException, ASN_NO_MEMORY, "start > data_len");
    EXPECT_ZOV_THROW(decrypt(key, message.substr(0, 8)), ZOVASNException, ASN_NO_MORE_DATA, "");
    // A different key on the same curve agrees on a secret without any error, only not the right
    // one, so the mismatch first shows when AES-GCM checks the data.
    EXPECT_ZOV_THROW(decrypt(Utility::generateKeyPair_ECDSA(256, nullptr).getPrivateKey(), message), ZOVKRYException,
                     ZOVKRY_ERR_DECRYPTION_FAILED);
}

TEST(Hybrid, RefusesKeysThatDoNotSuit) {
    const ZOVKRYKeyPair ec = Utility::generateKeyPair_ECDSA(256, nullptr),
                        rsa = Utility::generateKeyPair_RSA(1024, nullptr);
    const std::string message = encrypt(ec.getPublicKey(), kText);
    EXPECT_ZOV_THROW(encrypt(rsa.getPublicKey(), kText), ZOVKRYException, kNotSupported, "Unsupported algorithm");
    EXPECT_ZOV_THROW(decrypt(rsa.getPrivateKey(), message), ZOVKRYException, kNotSupported, "Unsupported algorithm");
    // The algorithm is right here and the half of the pair is wrong, hence a different message
    // from the RSA cases above.
    EXPECT_ZOV_THROW(decrypt(ec.getPublicKey(), message), ZOVKRYException, kNotSupported, "Unsupported type");
    EXPECT_ZOV_THROW(encrypt(secretKey(ALGORITHM_EC, "raw"), kText), ZOVKRYException, kNotSupported, "no parameters");
    EXPECT_THROW(encrypt(ec.getPrivateKey(), kText), ZOVKRYException);
    // An algorithm identifier with the EC object identifier and no curve after it. The key object
    // can be built, and the failure appears as an ASN exception once encryption needs the
    // parameters.
    const std::string withoutCurve = publicKeyInfo(fromHex("0607 2A8648CE3D0201"), "point");
    EXPECT_THROW(encrypt(publicKey(ALGORITHM_EC, withoutCurve), kText), ZOVASNException);
}

TEST(Hybrid, LeavesNoKeyInFreedMemory) {
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_ECDSA(256, nullptr);
    const std::string message = encrypt(pair.getPublicKey(), kText);
    ZOVASNPrivateKeyInfo own(ASN_SECURE);
    pair.getPrivateKey().getAsn(own);
    // Repeats the agreement that decrypt will perform, from the same private key and the ephemeral
    // key in the message, to learn which bytes to look for.
    const ZOVKRYKey shared = Utility::generatePublicKeySharedSecret(
        pair.getPrivateKey(), publicKey(ALGORITHM_EC, Message(message).ephemeral), nullptr);
    // The encoded EC private key starts with 2 bytes of sequence header, 3 of version and 2 of
    // octet string header, so the 32-byte scalar begins at offset 7. Bytes 8 to 23 therefore lie
    // wholly inside it.
    for (const zov::Bytes secret : {own.privateKey.bytes().subspan(8, 16), shared.getKeyBlob().bytes()}) {
        const HeapWatch watch(zov::asText(secret));
        EXPECT_EQ(decrypt(pair.getPrivateKey(), message), kText);
        EXPECT_EQ(watch.leaks(), 0);
    }
}

std::string kyberAlgorithm() {
    ZOVASNObjectID identifier;
    // Returns the contents of an algorithm identifier without the outer SEQUENCE. The INTEGER 02
    // 02 03 00 is 0x0300 = 768, the parameter set that the provider below expects to be asked for.
    identifier.set_value(ZOVASNOID::VALUE_ZOV_Kyber);
    return derOf(identifier) + fromHex("02020300");
}

/// Its "encapsulation" is the secret in the clear. Random data and AES-GCM are the real ones.
struct KyberProvider : Factory {
    struct Kem : ZOVKRYPublicKeyKemAlgorithm {
        // Ignores the recipient's key and puts the secret into a public key structure, which then
        // travels in the message. It must run before getEncapsulation, which just hands back what
        // was stored here.
        ZOVKRYKey encapsulate(const ZOVKRYKey&) override {
            encapsulation = publicKey(ALGORITHM_KYBER, publicKeyInfo(kyberAlgorithm(), secret));
            return secretKey(ALGORITHM_KYBER, secret);
        }
        ZOVKRYKey getEncapsulation() override { return encapsulation; }
        ZOVKRYKey decapsulate(const ZOVKRYKey& received) override {
            // The algorithm has to survive the trip through the message, as the receiving side
            // rebuilds this key from the encoded structure alone.
            EXPECT_EQ(received.getAlgorithm(), ALGORITHM_KYBER);
            ZOVASNSubjectPublicKeyInfo info;
            received.getAsn(info);
            return secretKey(ALGORITHM_KYBER, zov::asText(info.subjectPublicKey.bytes()));
        }
        std::string secret;
        ZOVKRYKey encapsulation;
    };

    Factory* duplicate() const override { return new KyberProvider(*this); }
    // The encrypting side asks by parameters. The secret is copied into the new object, so a later
    // change to the provider's `secret` affects the next encryption and not one under way.
    Kem* make_Kyber_KemAlgorithm(const ZOVASNKyberParms& parameters) const override {
        EXPECT_EQ(Utility::getKeySize(parameters), 768);
        Kem* const kem = new Kem;
        kem->secret = secret;
        return kem;
    }
    // The decrypting side asks by private key. `secret` stays empty here because decapsulate takes
    // it from the received key.
    Kem* make_KemAlgorithm(const ZOVKRYKey& key) const override {
        EXPECT_EQ(key.getType(), ZOVKRYKey::TYPE_PRIVATE);
        return new Kem;
    }
    ZOVKRYRandomDataGenAlgorithm* make_Default_RandomDataGenAlgorithm(const ZOVASNCBuffer* seed) const override {
        return real->make_Default_RandomDataGenAlgorithm(seed);
    }
    ZOVKRYAEADEncryptionAlgorithm* make_AESGCM_EncryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                   bool padding) const override {
        return real->make_AESGCM_EncryptionAlgorithm(key, iv, padding);
    }
    ZOVKRYAEADDecryptionAlgorithm* make_AESGCM_DecryptionAlgorithm(const ZOVKRYKey& key, const ZOVASNCBuffer& iv,
                                                                   bool padding,
                                                                   const ZOVASNCBuffer* extra) const override {
        return real->make_AESGCM_DecryptionAlgorithm(key, iv, padding, extra);
    }

    const Factory* real = Utility::getDefaultAlgorithmFactory();
    std::string secret;
};

TEST(Hybrid, KyberSecretsAreCutToTheLongestAesKey) {
    const ZOVKRYKey recipient = publicKey(ALGORITHM_KYBER, publicKeyInfo(kyberAlgorithm(), "public"));
    const ZOVKRYKey own =
        privateKey(ALGORITHM_KYBER, tlv(0x30, fromHex("020100") + tlv(0x30, kyberAlgorithm()) + tlv(0x04, "private")));
    KyberProvider provider;
    // Pairs of secret length and expected AES key length, in bytes. A secret is cut down to the
    // nearest of 16, 24 and 32: 23 gives 16, 31 gives 24, and 33 gives 32.
    const std::pair<size_t, size_t> lengths[] = {{16, 16}, {23, 16}, {24, 24}, {31, 24}, {32, 32}, {33, 32}};
    for (const auto& [secretLength, keyLength] : lengths) {
        provider.secret = kText.substr(0, secretLength);
        const std::string message = encrypt(recipient, kText, &provider);
        // Opening with a key cut by the test itself proves the length. The round trip below would
        // also pass if both sides cut the secret in the same wrong way.
        EXPECT_EQ(Message(message).openWith(kText.substr(0, keyLength)), kText) << secretLength;
        EXPECT_EQ(decrypt(own, message, &provider), kText) << secretLength;
    }

    // The default provider has no Kyber.
    const char* const noObject = "Attempting to use invalid object pointer";
    EXPECT_ZOV_THROW(encrypt(recipient, kText), ZOVException, ZOV_ERR_INVALID_DATA, noObject);
    // The inner encryption uses the test provider and succeeds, so the error can come only from
    // the decryption with the default one.
    EXPECT_ZOV_THROW(decrypt(own, encrypt(recipient, kText, &provider)), ZOVException, ZOV_ERR_INVALID_DATA, noObject);

    EXPECT_ZOV_THROW(encrypt(own, kText, &provider), ZOVKRYException, kNotSupported, "Unsupported type");
    // The last loop pass left 33 bytes in `secret`. Fifteen is one less than the shortest AES key,
    // so no cut can help.
    provider.secret.resize(15);
    EXPECT_ZOV_THROW(encrypt(recipient, kText, &provider), ZOVKRYException, kNotSupported,
                     "AES key material too short");
}

TEST(Hybrid, BothSidesComputeOneKey) {
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_ECDSA(256, nullptr);
    const ZOVFastBuffer header = bufferOf("8 bytes!");
    const ZOVKRYPublicKeyDH_WithAES_EncryptionAlgorithm sender(pair.getPublicKey(), header, nullptr);
    const ZOVKRYPublicKeyDH_WithAES_DecryptionAlgorithm recipient(pair.getPrivateKey(), header, nullptr);
    const ZOVKRYKeyPair sent = sender.computeKey();
    // The sender's result is a pair whose public half is the ephemeral key to send and whose
    // private half is the computed AES key. The recipient gets just the public half and must
    // arrive at the same key.
    EXPECT_EQ(recipient.computeKey(sent.getPublicKey()).compare(sent.getPrivateKey()), 0);
}

}  // namespace
