// Making, deriving, agreeing on and converting keys, and the forms of a password.
#include "operations.h"
#include "support/test_provider.h"
#include "support/vector_file.h"

#include <zov/pkcs/pkcs8.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

using namespace zovtest;

namespace {

using Utility = ZOVKRYUtility;
using Texts = std::vector<std::string>;
using enum ZOVKRYKey::Algorithm;

constexpr int kNotSupported = ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED;

TEST(SecretKeyOperations, RandomKeysAreFreshAndOfTheirCiphersSize) {
    const struct {
        ZOVKRYKey (*generate)(ZOVBuffer* iv);
        ZOVKRYKey::Algorithm algorithm;
        // Both lengths are in bytes. RC4 uses no vector, so its row expects the 3 bytes of "old"
        // to be left as they were.
        size_t keyLength, ivLength;
    } cases[] = {
        {[](ZOVBuffer* iv) { return Utility::generateKey_DES(iv, nullptr); }, ALGORITHM_DES, 8, 8},
        {[](ZOVBuffer* iv) { return Utility::generateKey_DES2KEY(iv, nullptr); }, ALGORITHM_DES2KEY, 16, 8},
        {[](ZOVBuffer* iv) { return Utility::generateKey_DES3KEY(iv, nullptr); }, ALGORITHM_DES3KEY, 24, 8},
        {[](ZOVBuffer* iv) { return Utility::generateKey_RC2(64, iv, nullptr); }, ALGORITHM_RC2, 8, 8},
        {[](ZOVBuffer* iv) { return Utility::generateKey_AES(192, iv, nullptr); }, ALGORITHM_AES, 24, 16},
        {[](ZOVBuffer*) { return Utility::generateKey_RC4(128, nullptr); }, ALGORITHM_RC4, 16, 3},
    };
    for (const auto& [generate, algorithm, keyLength, ivLength] : cases) {
        // Starts with contents that a generator must replace, so one that appended to the buffer
        // or left it alone would fail the length check.
        ZOVBuffer iv = bufferOf("old");
        const ZOVKRYKey key = generate(&iv);
        EXPECT_EQ(key.getAlgorithm(), algorithm);
        EXPECT_EQ(blobOf(key).size(), keyLength);
        EXPECT_EQ(iv.size(), ivLength);
        // A null vector pointer is allowed, and a second call must give another key.
        EXPECT_NE(blobOf(generate(nullptr)), blobOf(key));
    }
    // 100 bits is not an AES key size. The refusal must come before the caller's buffer is
    // touched, so it still holds "old".
    ZOVBuffer iv = bufferOf("old");
    EXPECT_ZOV_THROW(Utility::generateKey_AES(100, &iv, nullptr), ZOVKRYException, kNotSupported, "");
    EXPECT_EQ(bytesOf(iv), "old");
}

/// What `openssl kdf` derives from "password" and "saltsalt" in 7 rounds.
std::string opensslKdf(int length, const std::string& options) {
    // PBKDF1 lives in OpenSSL's legacy provider. Naming that one stops the default provider from
    // loading by itself, so both are listed. With -binary the output is raw bytes that compare
    // directly with a key.
    return run(
        "openssl kdf -provider legacy -provider default -binary -kdfopt pass:password -kdfopt salt:saltsalt -kdfopt "
        "iter:7 -keylen " +
        std::to_string(length) + " " + options);
}

TEST(SecretKeyOperations, PasswordKeysAgreeWithOpenssl) {
    const ZOVASNCBuffer password = viewOf("password"), salt = viewOf("saltsalt");
    ZOVBuffer iv;
    // Joins the key and its vector, then empties `iv` so that nothing from one derivation can pass
    // for the result of the next. The key argument is evaluated before the body runs, so `iv` is
    // already filled by then.
    const auto withIv = [&](const ZOVKRYKey& key) { return blobOf(key) + bytesOf(std::exchange(iv, {})); };
    // One PBKDF1 output of 16 bytes supplies both parts: the first 8 are the DES key and the last
    // 8 the vector.
    EXPECT_EQ(withIv(Utility::generateKey_PBEDESWithMD5(password, salt, 7, &iv, nullptr)),
              opensslKdf(16, "-digest MD5 PBKDF1"));
    EXPECT_EQ(withIv(Utility::generateKey_PBEDESWithSHA1(password, salt, 7, &iv, nullptr)),
              opensslKdf(16, "-digest SHA1 PBKDF1"));

    const std::string pfxKey = opensslKdf(24, "-digest SHA1 -kdfopt id:1 PKCS12KDF");
    // PKCS#12 derives the key with id 1 and the vector with id 2, as separate outputs. The vector
    // is therefore the same for triple DES and for both RC2 sizes.
    const std::string pfxIv = opensslKdf(8, "-digest SHA1 -kdfopt id:2 PKCS12KDF");
    EXPECT_EQ(withIv(Utility::generateKey_PFXDES3KEYWithSHA1(password, salt, 7, &iv, nullptr)), pfxKey + pfxIv);
    for (const unsigned long bits : {40, 128}) {
        // A shorter key is a prefix of the longer output: 40 bits take 5 bytes and 128 bits take
        // 16 of the 24 derived above. RC4 has no vector, so its key is compared alone.
        const std::string key = pfxKey.substr(0, bits / 8);
        EXPECT_EQ(withIv(Utility::generateKey_PFXRC2WithSHA1(bits, password, salt, 7, &iv, nullptr)), key + pfxIv);
        EXPECT_EQ(blobOf(Utility::generateKey_PFXRC4WithSHA1(bits, password, salt, 7, nullptr)), key);
    }

    const std::string aes256 = fromHex("0609 60864801650304012A"), storedIv = "saltsalt and more";
    const std::string hmacSha256 = tlv(0x30, fromHex("0608 2A864886F70D0209 0500"));
    // The PBKDF2 parameters hold the salt, 7 rounds and HMAC-SHA256, but no key length. The 32
    // bytes expected below must therefore follow from the AES-256 cipher named next to them.
    const std::string derivation =
        fromHex("0609 2A864886F70D01050C") + tlv(0x30, tlv(0x04, "saltsalt") + fromHex("020107") + hmacSha256);
    // The vector is stored in the parameters and not derived, so it must come back unchanged. The
    // text has 17 characters and AES needs 16.
    const std::string pbes2 = tlv(0x30, tlv(0x30, derivation) + tlv(0x30, aes256 + tlv(0x04, storedIv.substr(0, 16))));
    EXPECT_EQ(withIv(Utility::generateKey_PBKDF2(password, viewOf(pbes2), &iv, nullptr)),
              opensslKdf(32, "-digest SHA256 PBKDF2") + storedIv.substr(0, 16));

    ZOVASNObjectID cipher;
    ASSERT_EQ(readInto(cipher, aes256), 0);
    // The whole 17-byte vector is passed in, yet openssl gets just "saltsalt". They agree because
    // the first 8 bytes of the vector serve as the salt. The cipher identifier sets the key
    // length, and -P makes openssl print the key in hex instead of encrypting.
    EXPECT_EQ(blobOf(Utility::generateKey_OpenSSL(password, viewOf(storedIv), cipher, nullptr)),
              fromHex(run("openssl enc -aes-256-cbc -md md5 -k password -P -S " + toHex("saltsalt") +
                          " | sed -n s/^key=//p")));
}

TEST(SecretKeyOperations, Md2ComesFromAnotherProviderWithTheVectorFirst) {
    struct Generator : ZOVKRYSecretKeyGenAlgorithm {
        // Each call adds its name to `calls` and returns all of it so far, so the key's bytes
        // record the order of the calls. "iv0key" means a vector of length 0 was requested before
        // the key.
        ZOVBuffer generateIV(unsigned long length) override { return bufferOf(calls += "iv" + std::to_string(length)); }
        ZOVKRYKey generateKey() override { return secretKey(ALGORITHM_DES, calls += "key"); }
        std::string calls;
    };
    const TestProvider provider("md2", [](std::string_view) { return new Generator; });
    const ZOVASNCBuffer text = viewOf("password");
    ZOVBuffer iv;
    EXPECT_EQ(blobOf(Utility::generateKey_PBEDESWithMD2(text, text, 1, &iv, &provider)), "iv0key");
    EXPECT_EQ(provider.takeRequests(), Texts{"make_PBEDESWithMD2_SecretKeyGenAlgorithm"});
    // With no place for a vector, generateIV is not called, so the key reads "key" alone. The AES
    // case below asks for 16 bytes first and gives "iv16key".
    EXPECT_EQ(blobOf(Utility::generateKey_PBEDESWithMD2(text, text, 1, nullptr, &provider)), "key");
    EXPECT_EQ(blobOf(Utility::generateKey_AES(128, &iv, &provider)), "iv16key");
    EXPECT_ZOV_THROW(Utility::generateKey_PBEDESWithMD2(text, text, 1, &iv, nullptr), ZOVKRYException, kNotSupported);
}

TEST(SecretKeyOperations, HkdfPassesTheVectorsOfRfc5869AndAgreesWithOpenssl) {
    // Has to exist before the first HKDF call, as the last check of the test looks at everything
    // recorded since.
    TraceCapture trace;
    for (const VectorCase& vector : readVectorFile("KDF/rfc-5869-HKDF-SHA256.txt", "OKM")) {
        const std::string salt = vector.bytes("salt"), material = vector.bytes("IKM");
        // A case with an empty salt goes through the overload that takes none. RFC 5869 treats a
        // missing salt as a block of zeros, so the expected PRK still applies.
        const ZOVBuffer key = salt.empty() ? Utility::HKDF_Extract_HMACSHA256(viewOf(material), nullptr)
                                           : Utility::HKDF_Extract_HMACSHA256(viewOf(salt), viewOf(material), nullptr);
        EXPECT_EQ(bytesOf(key), vector.bytes("PRK"));
        const int length = static_cast<int>(vector.number("L"));
        EXPECT_EQ(bytesOf(Utility::HKDF_Expand_HMACSHA256(key.get(), viewOf(vector.bytes("info")), length, nullptr)),
                  vector.bytes("OKM"));
    }

    const auto expand = [](const ZOVBuffer& key) {
        // SHA-384 gives 48 bytes a round, so 100 bytes take three rounds (48 + 48 + 4) with the
        // last one cut. That checks both the chaining and the cut.
        return bytesOf(Utility::HKDF_Expand_HMACSHA384(key.get(), viewOf("info"), 100, nullptr));
    };
    const std::string command = "openssl kdf -binary -keylen 100 -digest SHA384 -kdfopt key:secret -kdfopt info:info ";
    EXPECT_EQ(expand(Utility::HKDF_Extract_HMACSHA384(viewOf("secret"), nullptr)), run(command + "HKDF"));
    EXPECT_EQ(expand(Utility::HKDF_Extract_HMACSHA384(viewOf("salt"), viewOf("secret"), nullptr)),
              run(command + "-kdfopt salt:salt HKDF"));
    // The prefix matches the Extract and the Expand functions alike, and none of them may leave an
    // entry in the trace.
    EXPECT_EQ(takeCalls(trace, "HKDF_Ex"), Texts());
}

TEST(PasswordOperations, EachByteIsWidenedAlone) {
    // Each input byte becomes two bytes, high byte zero, followed by a two-byte terminator. UTF-8
    // is not decoded: C3 A9 gives 00C3 00A9 and not the single character 00E9. A zero byte inside
    // a buffer is kept, and null or empty input yields the terminator alone. For
    // getPasswordAsBuffer, length 0 means the whole string, and null gives an empty buffer
    // whatever the length.
    const std::pair<ZOVBuffer, const char*> cases[] = {
        {Utility::getVirtualPassword("abc"), "0061 0062 0063 0000"},
        {Utility::getVirtualPassword("\xC3\xA9"), "00C3 00A9 0000"},
        {Utility::getVirtualPassword(bufferOf(fromHex("61 00 62"))), "0061 0000 0062 0000"},
        {Utility::getVirtualPassword(""), "0000"},
        {Utility::getVirtualPassword(nullptr), "0000"},
        {Utility::getVirtualPassword(ZOVBuffer()), "0000"},
        {Utility::getPasswordAsBuffer("abcd", 3), "616263"},
        {Utility::getPasswordAsBuffer("abcd", 0), "61626364"},
        {Utility::getPasswordAsBuffer(nullptr, 3), ""},
    };
    for (const auto& [result, hex] : cases) {
        EXPECT_EQ(bytesOf(result), fromHex(hex));
        // The mark must be set on empty results too, so callers need not treat them differently.
        EXPECT_TRUE(result.isSensitiveData()) << hex;
    }
}

std::string sharedSecret(const ZOVKRYKeyPair& own, const ZOVKRYKeyPair& peer) {
    return blobOf(Utility::generatePublicKeySharedSecret(own.getPrivateKey(), peer.getPublicKey(), nullptr));
}

template <class Parameters>
struct ParametersOf : Parameters {
    // Takes the group from the public key's algorithm identifier, so that another pair can be made
    // in the same group. Deriving from the parameter type lets the object be passed straight to
    // the generators and to derOf.
    explicit ParametersOf(const ZOVKRYKeyPair& pair) {
        ZOVASNSubjectPublicKeyInfo info;
        Utility::convertPublicKey(pair.getPublicKey(), info);
        ZOVASNUtility::asncpy(*this, info.algorithm.parameters);
    }
};

TEST(KeyPairOperations, EcdhAgreesWithOpenssl) {
    const TempDir folder;
    for (const unsigned long bits : {256, 384, 521}) {
        const ZOVKRYKeyPair own = Utility::generateKeyPair_ECDSA(bits, nullptr);
        // The peer comes from the other generator, given only the curve of the first pair. The
        // files written for both then let openssl compute the same secret.
        const ZOVKRYKeyPair peer = Utility::generateKeyPair_ECDHE(ParametersOf<ZOVASNECParameters>(own), nullptr);
        writePair(folder, "own", own);
        writePair(folder, "peer", peer);
        const std::string secret =
            folder.run("openssl pkeyutl -derive -keyform DER -inkey own.key -peerform DER -peerkey peer.pub");
        EXPECT_EQ(sharedSecret(own, peer), secret);
        EXPECT_EQ(sharedSecret(peer, own), secret);
    }
}

TEST(KeyPairOperations, OnlyKeysOfOneGroupAgree) {
    const ZOVKRYKeyPair dh = Utility::generateKeyPair_DH(2048, nullptr),
                        ec = Utility::generateKeyPair_ECDSA(256, nullptr);
    const ZOVKRYKeyPair peer = Utility::generateKeyPair_DH(ParametersOf<ZOVASNDHParms>(dh), nullptr);
    EXPECT_EQ(sharedSecret(dh, peer), sharedSecret(peer, dh));
    // 2048 bits are 256 bytes. The length is fixed, so a secret that happens to begin with zero
    // bytes must keep them.
    EXPECT_EQ(sharedSecret(dh, peer).size(), 256U);

    // Another DH group, another curve and another algorithm: none of these pairs has a common
    // secret, and each must throw rather than return some bytes.
    EXPECT_THROW(sharedSecret(dh, Utility::generateKeyPair_DH(3072, nullptr)), ZOVKRYException);
    EXPECT_THROW(sharedSecret(ec, Utility::generateKeyPair_ECDSA(384, nullptr)), ZOVKRYException);
    EXPECT_THROW(sharedSecret(ec, dh), ZOVKRYException);

    const TestProvider provider("none");
    EXPECT_ZOV_THROW(
        Utility::generatePublicKeySharedSecret(ec.getPrivateKey(), publicKey(ALGORITHM_RSA, ""), &provider),
        ZOVKRYException, kNotSupported, "");
    // The empty list shows that an RSA key is refused before the provider is asked for anything.
    EXPECT_EQ(provider.takeRequests(), Texts());
}

TEST(KeyPairOperations, OnlySigningKeysTraceASecondCallForTheDefaultFactory) {
    const ZOVKRYKeyPair ec = Utility::generateKeyPair_ECDSA(256, nullptr),
                        dsa = Utility::generateKeyPair_DSA(1024, nullptr);
    // Starts after the two pairs above are made, so that their calls are not counted.
    TraceCapture trace;
    const auto expectCalls = [&](const std::string& name, size_t depth) {
        // Builds the expected nesting: depth 2 gives two entries followed by two exits, and depth
        // 1 gives one of each. The resize adds the exits, because it fills only the new places.
        Texts calls(depth, ">" + name);
        calls.resize(2 * depth, "<" + name);
        EXPECT_EQ(takeCalls(trace, name), calls);
    };
    Utility::generateKeyPair_ECDSA(ParametersOf<ZOVASNECParameters>(ec), nullptr);
    expectCalls("generateKeyPair_ECDSA", 2);
    const ZOVKRYKeyPair second = Utility::generateKeyPair_DSA(ParametersOf<ZOVASNDssParms>(dsa), nullptr);
    expectCalls("generateKeyPair_DSA(ZOVASNDssParms)", 2);
    // A pair made from given parameters must keep exactly those, not choose new ones.
    EXPECT_EQ(derOf(ParametersOf<ZOVASNDssParms>(second)), derOf(ParametersOf<ZOVASNDssParms>(dsa)));
    Utility::generateKeyPair_DH(2048, nullptr);
    expectCalls("generateDHSecretRequest(bits)", 1);
    // The exit is expected in the trace even though this call throws.
    EXPECT_ZOV_THROW(Utility::generateKeyPair_Kyber(ZOVASNKyberParms(), nullptr), ZOVKRYException, kNotSupported, "");
    expectCalls("generateKeyPair_Kyber", 1);
}

TEST(KeyPairOperations, PostQuantumPairsComeFromAnotherProvider) {
    struct Generator : ZOVKRYPublicKeyGenAlgorithm {
        // The key's contents are the name of the maker that was called, which is how the checks
        // below see where a pair came from.
        explicit Generator(std::string_view maker) : key(publicKey(ALGORITHM_NONE, maker)) {}
        ZOVKRYKeyPair generateKeyPair() override { return {key, key}; }
        ZOVKRYKey key;
    };
    const TestProvider provider("post-quantum", [](std::string_view maker) { return new Generator(maker); });
    EXPECT_EQ(blobOf(Utility::generateKeyPair_Kyber(ZOVASNKyberParms(), &provider).getPublicKey()),
              "make_Kyber_PublicKeyGenAlgorithm");
    EXPECT_EQ(blobOf(Utility::generateKeyPair_Dilithium(ZOVASNDilithiumParms(), &provider).getPublicKey()),
              "make_Dilithium_PublicKeyGenAlgorithm");
}

TEST(KeyPairOperations, UnknownParameterSetsCountAsThree) {
    ZOVASNKyberParms kyber;
    ZOVASNDilithiumParms dilithium;
    EXPECT_EQ(Utility::getParam(kyber), 3U);
    // An unset structure reads as rank 3 but has key size 0, so the default belongs to getParam
    // and not to the stored value.
    EXPECT_EQ(Utility::getKeySize(kyber), 0);
    EXPECT_EQ(Utility::getParam(dilithium), 3U);

    const struct {
        unsigned int asked, rank, level;
        long kyberValue;
        // Kyber stores 256 times its rank: 2, 3 and 4 give 512, 768 and 1024. Dilithium stores
        // 0x0200 for 5 and 0x0100 for the other values here. A value that one of them does not
        // know falls back to 3, so 5 gives Kyber rank 3, and 2 or 4 gives Dilithium level 3.
        const char* dilithiumDer;
    } cases[] = {{2, 2, 3, 512, "02020100"},
                 {3, 3, 3, 768, "02020100"},
                 {4, 4, 3, 1024, "02020100"},
                 {5, 3, 5, 768, "02020200"},
                 {1024, 3, 3, 768, "02020100"}};
    for (const auto& [asked, rank, level, kyberValue, dilithiumDer] : cases) {
        // The same two structures are used for all rows, so each call must replace the earlier
        // value. After 4 has stored 1024, asking for 5 must bring Kyber back to 768.
        Utility::setParam(kyber, asked);
        Utility::setParam(dilithium, asked);
        EXPECT_EQ(Utility::getParam(kyber), rank);
        EXPECT_EQ(Utility::getKeySize(kyber), kyberValue);
        EXPECT_EQ(Utility::getParam(dilithium), level);
        EXPECT_EQ(derOf(dilithium), fromHex(dilithiumDer));
    }
}

TEST(KeyStructureOperations, KeysConvertBothWaysAndKeepTheirSize) {
    const std::pair<ZOVKRYKeyPair, unsigned long> cases[] = {{Utility::generateKeyPair_RSA(1024, nullptr), 1024},
                                                             {Utility::generateKeyPair_DSA(1024, nullptr), 1024},
                                                             {Utility::generateKeyPair_ECDSA(384, nullptr), 384},
                                                             {Utility::generateKeyPair_DH(2048, nullptr), 2048}};
    for (const auto& [pair, bits] : cases) {
        ZOVASNPrivateKeyInfo privateInfo(ASN_SECURE);
        ZOVASNSubjectPublicKeyInfo publicInfo;
        Utility::convertPrivateKey(pair.getPrivateKey(), privateInfo);
        Utility::convertPublicKey(pair.getPublicKey(), publicInfo);
        const ZOVKRYKey& wrongHalf = pair.getPublicKey();
        // The public half is refused, and the structure filled before must survive the failed
        // call, because the next check converts it back into the private key.
        EXPECT_ZOV_THROW(Utility::convertPrivateKey(wrongHalf, privateInfo), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);

        EXPECT_EQ(Utility::convertPrivateKey(privateInfo).compare(pair.getPrivateKey()), 0);
        EXPECT_EQ(Utility::convertPublicKey(publicInfo).compare(pair.getPublicKey()), 0);
        // The size must come out the same from the private structure, the public structure and the
        // key object. For EC it is the size of the curve.
        EXPECT_EQ(Utility::getKeySizeInBits(privateInfo), bits);
        EXPECT_EQ(Utility::getKeySizeInBits(publicInfo), bits);
        EXPECT_EQ(Utility::getKeySizeInBits(pair.getPublicKey()), bits);
    }
}

TEST(KeyStructureOperations, SelfIssuedGoesByTheNamesAlone) {
    // The second certificate holds an old key signed with the new one, so its own key does not
    // verify it. It still counts, because issuer and subject are the same name.
    const std::pair<std::string, bool> cases[] = {
        {"TrustAnchorRootCertificate", true}, {"BasicSelfIssuedNewKeyOldWithNewCACert", true}, {"GoodCACert", false}};
    for (const auto& [name, selfIssued] : cases) {
        ZOVASNx509Certificate certificate;
        ASSERT_EQ(readInto(certificate, readFile(pkitsPath("certs/" + name + ".crt"))), 0);
        EXPECT_EQ(Utility::isSelfIssued(certificate), selfIssued) << name;
    }
}

TEST(Base64Operations, AgreeWithOpenssl) {
    const TempDir folder;
    const std::string data = bytesOf(Utility::generateRandomData(200, nullptr, nullptr));
    // Stops here if no random data came back, since two empty strings would agree below and prove
    // nothing.
    ASSERT_EQ(data.size(), 200U);
    // openssl breaks its output into lines of 64 characters, and 200 bytes need 268, so the
    // decoder has to skip line breaks.
    EXPECT_EQ(
        bytesOf(Utility::decodeData_BASE64(viewOf(run("openssl base64 -in " + folder.write("data", data))), nullptr)),
        data);
    // Line breaks are removed first because -A expects a single line. The test thus leaves open
    // where the encoder breaks its lines.
    EXPECT_EQ(
        run("tr -d '\\r\\n' <" + folder.write("text", bytesOf(Utility::encodeData_BASE64(viewOf(data), nullptr))) +
            " | openssl base64 -d -A"),
        data);
}

}  // namespace
