// The provider's digests, ciphers, derivations and coders, against the `openssl` command and published answers.
#include "key_forms.h"
#include "real_provider.h"
#include "support/expect.h"
#include "support/own_process.h"

#include <zov/crypto/zovduvidedakryalgorithmfactory.h>

using namespace zovtest;

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using Key = ZOVKRYKey;
using OID = ZOVASNOID;

// Checks the digests, HMACs, HKDF, ciphers, password-based derivations, random data and base64
// that the real provider makes. Expected values come from running the openssl command on the same
// input or from fixed published vectors. An algorithm goes from its maker into owned(), which
// takes it over and throws on null; where null is the right answer, the raw pointer is compared
// instead. Many objects are fed in one call, then in pieces, or are left unfinished and begun
// again, since nothing of one message may leak into the next.
const std::string kOpenSslProviders = " -provider default -provider legacy ";
// Its 29 bytes fill no whole number of 8- or 16-byte blocks, so CBC padding brings it to 32 for
// both sizes. Its first bytes also serve as the initialization vector.
const std::string kMessage = "Twenty-nine bytes of message.";
// 32 bytes, enough for AES-256; shorter keys are prefixes of it. Its first three 8-byte parts
// differ, so triple DES does not collapse into single DES.
const std::string kKeyBytes = fromHex("0123456789abcdef fedcba9876543210 89abcdef01234567 1032547698badcfe");

std::string hexOf(const ZOVBuffer& buffer) { return toHex(bytesOf(buffer)); }

std::string openSslKdf(const std::string& kdf, size_t length, const std::string& options) {
    // Once a provider is named on the command line, OpenSSL no longer loads the default one by
    // itself, so both are named. The answer is raw octets, not hex.
    return run("openssl kdf -binary" + kOpenSslProviders + "-keylen " + std::to_string(length) + " " + options + " " +
               kdf);
}

TEST(ProviderDigests, AgreeWithOpenSslHoweverTheyAreFed) {
#define CASE(H, name) \
    { name, &Factory::make_##H##_DigestAlgorithm, &Factory::make_##H##_KeyedDigestAlgorithm }
    const struct {
        std::string name;
        ZOVKRYDigestAlgorithm* (Factory::*plain)() const;
        ZOVKRYDigestAlgorithm* (Factory::*keyed)(const ZOVASNCBuffer&) const;
    } cases[] = {CASE(MD5, "md5"),           CASE(SHA1, "sha1"),         CASE(SHA224, "sha224"),
                 CASE(SHA256, "sha256"),     CASE(SHA384, "sha384"),     CASE(SHA512, "sha512"),
                 CASE(SHA3_224, "sha3-224"), CASE(SHA3_256, "sha3-256"), CASE(SHA3_384, "sha3-384"),
                 CASE(SHA3_512, "sha3-512")};
#undef CASE
    const TempDir dir;
    dir.write("message", kMessage);
    dir.write("empty", "");
    // Serves plain digests and HMACs alike, since only the openssl options differ. It takes over
    // the object that it is given.
    const auto check = [&](ZOVKRYDigestAlgorithm* made, const std::string& options) {
        const std::string expected = dir.run("openssl dgst -binary " + options + " message");
        const auto digest = owned(made);
        digest->digestDataInit();
        // Left unfinished on purpose: the one-call digestData that follows must drop these octets
        // and start afresh.
        digest->digestDataUpdate(viewOf("abandoned"));
        EXPECT_EQ(bytesOf(digest->digestData(viewOf(kMessage))), expected) << options;
        digest->digestDataInit();
        // Pieces of 7 and 22 bytes, neither of them a whole block, must give the same answer as
        // one call.
        digest->digestDataUpdate(viewOf(kMessage.substr(0, 7)));
        digest->digestDataUpdate(viewOf(kMessage.substr(7)));
        EXPECT_EQ(bytesOf(digest->digestDataFinal()), expected) << options;
        // Two rounds are the digest of the digest, and expected already holds the first round.
        // Zero rounds must hand the input back unchanged.
        EXPECT_EQ(hexOf(digest->digestDataIterated(viewOf(kMessage), 2)), hexOf(digest->digestData(viewOf(expected))));
        EXPECT_EQ(bytesOf(digest->digestDataIterated(viewOf(kMessage), 0)), kMessage);
    };
    for (const auto& c : cases) {
        check((realProvider().*c.plain)(), "-" + c.name);
        check((realProvider().*c.keyed)(viewOf("key")), "-" + c.name + " -hmac key");
        // A digest's state is made when its first message begins, which may be at its end.
        EXPECT_EQ(bytesOf(owned((realProvider().*c.plain)())->digestDataFinal()),
                  dir.run("openssl dgst -binary -" + c.name + " empty"))
            << c.name;
    }
    // HMAC is defined for an empty key and an empty message, so a key of no length must be
    // accepted, not refused or taken for a missing one.
    EXPECT_EQ(hexOf(owned(realProvider().make_MD5_KeyedDigestAlgorithm(viewOf("")))->digestData(viewOf(""))),
              "74e6f7298a9c2d168935f58c001bad88");
}

TEST(ProviderFactory, ObjectsOutliveItAndWhatOpenSslLacksIsNull) {
    auto copy = owned(realProvider().duplicate());
    EXPECT_EQ(copy->make_MD2_DigestAlgorithm(), nullptr);
    EXPECT_EQ(copy->make_deflate_CompressionAlgorithm(), nullptr);
    const auto hmac = owned(copy->make_SHA1_KeyedDigestAlgorithm(viewOf(std::string(20, '\x0b'))));
    // The factory goes before the HMAC object has been used at all, so the object must itself hold
    // whatever it needs.
    copy.reset();
    EXPECT_EQ(hexOf(hmac->digestData(viewOf("Hi There"))), "b617318655057264e28bc0b6fb378c8ef146be00");
}

// A store that is a static object saves itself that late. A failure ends the process with an error.
TEST(ProviderFactory, StillWorksWhileStaticObjectsAreDestroyed) {
    ZOV_TEST_IN_OWN_PROCESS();
    static const auto useProvider = [] {
        owned(realProvider().make_ECDSA_PublicKeyGenAlgorithm(256))->generateKeyPair();
    };
    // Statics are destroyed in the reverse order of their construction. This one is complete
    // before the provider's first use below, so a static that this use creates is destroyed
    // earlier, and the destructor here runs after it. Declared after that call, it would no longer
    // test this.
    static const struct LateUser {
        ~LateUser() { useProvider(); }
    } lateUser;
    useProvider();
}

TEST(ProviderHkdf, AndTheBuiltInOneOverItPassRfc5869) {
    const ZOVDuvidedaKRYKRYAlgorithmFactory builtIn;
    // The cast gives both pointers one type, which the braced list needs. Both factories must pass
    // the same vectors.
    for (const Factory* factory : {&realProvider(), static_cast<const Factory*>(&builtIn)}) {
        const auto hkdf = owned(factory->make_HKDF_SHA256Algorithm(viewOf(std::string(22, '\x0b'))));
        const ZOVBuffer salted = hkdf->extract(viewOf(fromHex("000102030405060708090a0b0c")));
        EXPECT_EQ(hexOf(hkdf->expand(salted, viewOf(fromHex("f0f1f2f3f4f5f6f7f8f9")), 42)),
                  "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
        // Without an argument, extract() must act as RFC 5869 says for a missing salt: as if it
        // were 32 zero octets, the length of a SHA-256 digest.
        EXPECT_EQ(hexOf(hkdf->expand(hkdf->extract(), viewOf(""), 42)),
                  "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
        EXPECT_TRUE(hkdf->expand(salted, viewOf(""), 0).empty());
        // HKDF numbers its blocks in a single octet, so SHA-256 can give at most 255 * 32 = 8160
        // octets. A request for 8161 must be refused before that number wraps.
        EXPECT_ZOV_THROW(hkdf->expand(salted, viewOf(""), 255 * 32 + 1), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);
    }
}

TEST(ProviderCiphers, AgreeWithOpenSsl) {
// Length and block are in bytes. RC2 appears twice with the same makers, so its strength has to
// follow from the key's length: 5 bytes for rc2-40-cbc, 16 for rc2-cbc.
#define CASE(A, name, algorithm, length, block)                                        \
    {                                                                                  \
        name, Key::algorithm, length, block, &Factory::make_##A##_EncryptionAlgorithm, \
            &Factory::make_##A##_DecryptionAlgorithm                                   \
    }
    const struct {
        std::string name;
        Key::Algorithm algorithm;
        size_t keyLength, block;
        decltype(&Factory::make_AESCBC_EncryptionAlgorithm) encryption;
        decltype(&Factory::make_AESCBC_DecryptionAlgorithm) decryption;
    } cases[] = {
        CASE(DESCBCIV8, "des-cbc", ALGORITHM_DES, 8, 8),
        CASE(DES2KEYEDECBCIV8, "des-ede-cbc", ALGORITHM_DES2KEY, 16, 8),
        CASE(DES3KEYEDECBCIV8, "des-ede3-cbc", ALGORITHM_DES3KEY, 24, 8),
        CASE(RC2CBCIV8, "rc2-40-cbc", ALGORITHM_RC2, 5, 8),
        CASE(RC2CBCIV8, "rc2-cbc", ALGORITHM_RC2, 16, 8),
        CASE(AESCBC, "aes-128-cbc", ALGORITHM_AES, 16, 16),
        CASE(AESCBC, "aes-192-cbc", ALGORITHM_AES, 24, 16),
        CASE(AESCBC, "aes-256-cbc", ALGORITHM_AES, 32, 16),
    };
#undef CASE
    const TempDir dir;
    dir.write("message", kMessage);
    // The options follow the provider list directly, as that string ends in a space. The key goes
    // over as hex, and a cipher with a vector brings its own -iv.
    const auto openSslEncrypts = [&](const std::string& options, const Key& key) {
        return dir.run("openssl enc -in message" + kOpenSslProviders + options + " -K " + hexOf(key.getKeyBlob()));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Key key = rawSecretKey(c.algorithm, kKeyBytes.substr(0, c.keyLength));
        const std::string iv = kMessage.substr(0, c.block);
        const std::string expected = openSslEncrypts("-" + c.name + " -iv " + toHex(iv), key);
        // The last argument asks for padding, which openssl enc also adds unless told otherwise;
        // without it the 29 bytes could not be encrypted.
        const auto encryption = owned((realProvider().*c.encryption)(key, viewOf(iv), true));
        EXPECT_EQ(bytesOf(*encryption->getIV()), iv);
        EXPECT_EQ(bytesOf(encryption->encryptData(viewOf(kMessage))), expected);
        const ZOVBuffer plain =
            owned((realProvider().*c.decryption)(key, viewOf(iv), true, nullptr))->decryptData(viewOf(expected));
        EXPECT_EQ(bytesOf(plain), kMessage);
        // Decrypted octets must come back marked as sensitive, so a change to the decryption path
        // has to keep the mark.
        EXPECT_TRUE(plain.isSensitiveData());
    }

    const Key rc4 = rawSecretKey(Key::ALGORITHM_RC4, kKeyBytes.substr(0, 5));
    const auto stream = owned(realProvider().make_RC4_EncryptionAlgorithm(rc4));
    stream->encryptDataInit();
    // The key stream must run on from byte 7 in the second piece; starting it again there would
    // spoil the remaining 22 bytes.
    stream->encryptDataUpdate(viewOf(kMessage.substr(0, 7)));
    stream->encryptDataUpdate(viewOf(kMessage.substr(7)));
    EXPECT_EQ(bytesOf(stream->encryptDataFinal()), openSslEncrypts("-rc4-40", rc4));
    EXPECT_EQ(stream->getIV(), nullptr);

    const auto back = owned(realProvider().make_RC4_DecryptionAlgorithm(rc4, nullptr));
    // This uses up key stream before the real message, so decryptDataInit must rewind to its
    // start. The ciphertext then comes one byte at a time.
    back->decryptDataUpdate(viewOf("abandoned"));
    back->decryptDataInit();
    for (const char byte : openSslEncrypts("-rc4-40", rc4)) back->decryptDataUpdate(viewOf({&byte, 1}));
    EXPECT_EQ(bytesOf(back->decryptDataFinal()), kMessage);
}

TEST(ProviderCiphers, TakeAnEmptyVectorAsZerosAndRefuseWhatDoesNotFit) {
    const Factory& provider = realProvider();
    const Key key = rawSecretKey(Key::ALGORITHM_AES, std::string(16, '\0'));
    const auto unpadded = owned(provider.make_AESCBC_EncryptionAlgorithm(key, viewOf(""), false));
    const ZOVBuffer block = unpadded->encryptData(viewOf(std::string(16, '\0')));
    EXPECT_EQ(hexOf(block), "66e94bd4ef8a2c3b884cfa59ca342b2e");
    // Without padding, 29 bytes are one block and 13 bytes over, which CBC cannot encrypt. The
    // same object has just succeeded on a whole block.
    EXPECT_ZOV_THROW(unpadded->encryptData(viewOf(kMessage)), ZOVKRYException, ZOVKRY_ERR_ENCRYPTION_FAILED);

    const auto padded = owned(provider.make_AESCBC_DecryptionAlgorithm(key, viewOf(""), true, nullptr));
    // The block decrypts to sixteen zero octets. Padding ends in its own length, 1 to 16, so a
    // final 0 is not valid padding.
    EXPECT_ZOV_THROW(padded->decryptData(block.get()), ZOVKRYException, ZOVKRY_ERR_DECRYPTION_FAILED, "");
    // Padding adds at least one octet, so even an empty message encrypts to a whole block, and an
    // empty ciphertext is an error rather than an empty message.
    EXPECT_ZOV_THROW(padded->decryptData(viewOf("")), ZOVKRYException, ZOVKRY_ERR_DECRYPTION_FAILED, "");

    // A vector is either empty or exactly one block; these 5 bytes are neither, and the maker
    // itself throws.
    EXPECT_ZOV_THROW(provider.make_AESCBC_EncryptionAlgorithm(key, viewOf("short"), true), ZOVKRYException,
                     ZOVKRY_ERR_ENCRYPTION_FAILED);
    // A length that AES does not have, a fitting length under another algorithm's label, and a key
    // with nothing set: all three must be refused by the maker.
    for (const Key& wrong :
         {rawSecretKey(Key::ALGORITHM_AES, "short"), rawSecretKey(Key::ALGORITHM_RC4, kKeyBytes), Key()}) {
        EXPECT_ZOV_THROW(provider.make_AESCBC_EncryptionAlgorithm(wrong, viewOf(""), true), ZOVKRYException,
                         ZOVKRY_ERR_INVALID_KEY);
    }
    // The same good key, marked as PKCS11, is answered with null and not with an exception, so
    // callers have to tell the two refusals apart.
    Key onToken = key;
    onToken.setFormat(Key::FORMAT_PKCS11);
    EXPECT_EQ(provider.make_AESCBC_EncryptionAlgorithm(onToken, viewOf(""), true), nullptr);
}

// Takes over both algorithms. The same two objects handle both messages and all the refusals, so a
// failed decryption must not hinder the next one.
void checkAuthenticated(ZOVKRYAEADEncryptionAlgorithm* madeSealing, ZOVKRYAEADDecryptionAlgorithm* madeOpening,
                        const std::string& nonce) {
    const auto sealing = owned(madeSealing);
    const auto opening = owned(madeOpening);
    const auto refuses = [&](const std::string& sealed, const char* header) {
        EXPECT_ZOV_THROW(opening->decryptData(viewOf(nonce), viewOf(sealed), viewOf(header)), ZOVKRYException,
                         ZOVKRY_ERR_DECRYPTION_FAILED);
    };
    // For the empty message the sealed text is the tag alone, and the loop that feeds single bytes
    // never runs, so final directly follows init.
    for (const std::string& message : {kMessage, std::string()}) {
        std::string sealed = bytesOf(sealing->encryptData(viewOf(nonce), viewOf(message), viewOf("header")));
        sealing->encryptDataInit(viewOf(nonce), viewOf("header"));
        for (const char byte : message) sealing->encryptDataUpdate(viewOf({&byte, 1}));
        EXPECT_EQ(bytesOf(sealing->encryptDataFinal()), sealed);
        opening->decryptDataInit(viewOf(nonce), viewOf("header"));
        opening->decryptDataUpdate(viewOf(sealed));
        EXPECT_EQ(bytesOf(opening->decryptDataFinal()), message);
        refuses(sealed, "Header");
        // Drops the first octet, which is ciphertext for the long message and part of the tag for
        // the empty one.
        refuses(sealed.substr(1), "header");
        // Flips a bit in the tag, which ends the sealed text. This comes last because it spoils
        // the string that the earlier checks need.
        sealed.back() ^= 1;
        refuses(sealed, "header");
    }
}

TEST(ProviderCiphers, AuthenticatedOnesSealAndNoticeEveryChange) {
    const Factory& provider = realProvider();
    const Key key = rawSecretKey(Key::ALGORITHM_AES, kKeyBytes);
    const ZOVASNCBuffer iv = viewOf("8 bytes!");
    // Vector and nonce together are 8 + 8 = 16 bytes here, which GCM allows, but 8 + 4 = 12 for
    // ChaCha20-Poly1305, which takes no other length.
    checkAuthenticated(provider.make_AESGCM_EncryptionAlgorithm(key, iv, true),
                       provider.make_AESGCM_DecryptionAlgorithm(key, iv, true, nullptr), "nonce of");
    checkAuthenticated(provider.make_CHACHA20POLY1305_EncryptionAlgorithm(key, iv, true),
                       provider.make_CHACHA20POLY1305_DecryptionAlgorithm(key, iv, true, nullptr), "four");
    // CCM gets no fixed vector, so the nonce stands alone, and 7 bytes is the shortest that CCM
    // permits. The 8 is the tag's length in bytes.
    checkAuthenticated(provider.make_AESCCM_EncryptionAlgorithm(key, 8),
                       provider.make_AESCCM_DecryptionAlgorithm(key, 8), "seven b");

    // The second case of the GCM paper, with its 12 bytes split between the vector and the nonce.
    const std::string zeros(16, '\0');
    const auto gcm = owned(provider.make_AESGCM_EncryptionAlgorithm(rawSecretKey(Key::ALGORITHM_AES, zeros),
                                                                    viewOf(zeros.substr(0, 8)), true));
    EXPECT_EQ(hexOf(gcm->encryptData(viewOf(zeros.substr(0, 4)), viewOf(zeros), viewOf(""))),
              "0388dace60b6a392f328c2b971b2fe78ab6e47d42cec13bdf53a67b21257bddf");
    // NIST SP 800-38C, C.1.
    const auto ccm = owned(provider.make_AESCCM_EncryptionAlgorithm(
        rawSecretKey(Key::ALGORITHM_AES, fromHex("40e2720bc6d720fbbdcaf718e93431c8")), 4));
    EXPECT_EQ(hexOf(ccm->encryptData(viewOf(fromHex("10111213141516")), viewOf(fromHex("20212223")),
                                     viewOf(fromHex("0001020304050607")))),
              "7162015b4dac255d");
    // Here the vector and the nonce make 16 bytes instead of 12. The maker cannot know that yet,
    // so the refusal comes from encryptData.
    EXPECT_ZOV_THROW(owned(provider.make_CHACHA20POLY1305_EncryptionAlgorithm(key, iv, true))->encryptData(iv, iv, iv),
                     ZOVKRYException, ZOVKRY_ERR_ENCRYPTION_FAILED);
}

// Builds the DER parameters of PBES2. The count is given as the raw content octets of an INTEGER,
// so that a test can also write zero, negative and oversized ones. An empty prf leaves that field
// out, which means HMAC with SHA-1.
std::string pbes2(const std::string& count, const std::string& prf, zov::Arcs cipher) {
    // The encoded key length is 32 whatever the cipher. The triple DES case below still expects 24
    // bytes, so the cipher decides the key's size, not this field.
    const std::string pbkdf2 = tlv(0x30, tlv(0x04, "saltsalt") + tlv(0x02, count) + fromHex("020120") + prf);
    return tlv(0x30, tlv(0x30, identifierDer(OID::VALUE_PKCS5_PBKDF2) + pbkdf2) +
                         tlv(0x30, identifierDer(cipher) + tlv(0x04, "the scheme's IV!")));
}

TEST(ProviderDerivations, AgreeWithOpenSslOnPasswordsWithNulsAndEmptyOnes) {
    const Factory& provider = realProvider();
    const ZOVASNCBuffer salt = viewOf("saltsalt");
    const auto check = [](ZOVKRYSecretKeyGenAlgorithm* made, Key::Algorithm algorithm, const std::string& keyAndIv) {
        const auto generator = owned(made);
        // The vector is asked for before the key, so generateIV must not depend on an earlier
        // generateKey.
        const ZOVBuffer iv = generator->generateIV(0);
        const Key key = generator->generateKey();
        EXPECT_EQ(key.getAlgorithm(), algorithm);
        // The key is compared with the raw output of the derivation, so the parity bits of derived
        // DES keys must stay as they came.
        EXPECT_EQ(hexOf(key.getKeyBlob()) + hexOf(iv), toHex(keyAndIv));
    };
    // The first password holds zero octets at its start, middle and end, so it is cut short
    // wherever it is treated as a C string.
    for (const std::string& password : {fromHex("007000770000"), std::string()}) {
        const ZOVASNCBuffer secret = viewOf(password);
        const std::string given = "-kdfopt salt:saltsalt -kdfopt iter:5 -kdfopt " +
                                  (password.empty() ? "pass:" : "hexpass:" + toHex(password)) + " -digest ";
        // In the PKCS #12 derivation, id 1 yields key material and id 2 the vector.
        const auto pkcs12 = [&](int id, size_t length) {
            return openSslKdf("PKCS12KDF", length, given + "SHA1 -kdfopt id:" + std::to_string(id));
        };
        // PBKDF1 gives 16 octets with MD5: the first 8 are the DES key and the last 8 the vector.
        check(provider.make_PBEDESWithMD5_SecretKeyGenAlgorithm(secret, salt, 5), Key::ALGORITHM_DES,
              openSslKdf("PBKDF1", 16, given + "MD5"));
        check(provider.make_PFXDES3KEYWithSHA1_SecretKeyGenAlgorithm(secret, salt, 5), Key::ALGORITHM_DES3KEY,
              pkcs12(1, 24) + pkcs12(2, 8));
        // 40 bits are 5 octets of key. Nothing follows them in the expected value, so generateIV
        // must answer an empty buffer for a stream cipher.
        check(provider.make_PFXRC4WithSHA1_SecretKeyGenAlgorithm(40, secret, salt, 5), Key::ALGORITHM_RC4,
              pkcs12(1, 5));
        check(provider.make_PBKDF2_SecretKeyGenAlgorithm(secret, viewOf(pbes2("\5", "", OID::VALUE_TripleDESCBC))),
              Key::ALGORITHM_DES3KEY, openSslKdf("PBKDF2", 24, given + "SHA1") + "the scheme's IV!");
        const std::string sha384 = tlv(0x30, identifierDer(OID::VALUE_HMACWithSHA384DigestAlgorithm));
        check(provider.make_PBKDF2_SecretKeyGenAlgorithm(secret, viewOf(pbes2("\5", sha384, OID::VALUE_AES256CBCPAD))),
              Key::ALGORITHM_AES, openSslKdf("PBKDF2", 32, given + "SHA384") + "the scheme's IV!");
    }

    ZOVASNObjectID aes256;
    aes256.set_value(OID::VALUE_AES256CBCPAD);
    for (const std::string password : {"password", ""}) {
        const std::string printed =
            run("openssl enc -aes-256-cbc -md md5 -P -S " + toHex("saltsalt") + " -pass pass:" + password);
        // Only the first 8 of these bytes are the salt, as the -S option above shows. The vector
        // must come back whole and as given, not as the one that openssl derives and prints.
        const std::string iv = "saltsalt and more";
        // The 64 hex digits after "key=" are the 32 octets of an AES-256 key.
        check(provider.make_OpenSSL_SecretKeyGenAlgorithm(viewOf(password), viewOf(iv), aes256), Key::ALGORITHM_AES,
              fromHex(printed.substr(printed.find("key=") + 4, 64)) + iv);
    }
}

TEST(ProviderDerivations, RefuseCountsThatWouldNeverEnd) {
    const Factory& provider = realProvider();
    const ZOVASNCBuffer text = viewOf("password");
    // As signed DER integers these are 0, -1 and 4294967301. The last is 2^32 + 5, which would
    // pass for a harmless 5 if it were cut to 32 bits.
    for (const std::string& count : {fromHex("00"), fromHex("ff"), fromHex("0100000005")}) {
        const std::string parameters = pbes2(count, "", OID::VALUE_AES128CBCPAD);
        EXPECT_ZOV_THROW(owned(provider.make_PBKDF2_SecretKeyGenAlgorithm(text, viewOf(parameters)))->generateKey(),
                         ZOVKRYException, ZOVKRY_ERR_SECRETKEYGEN_FAILED);
    }
    // The vector takes as many rounds as the key, so generateIV has to refuse the largest count
    // too.
    EXPECT_ZOV_THROW(owned(provider.make_PFXDES3KEYWithSHA1_SecretKeyGenAlgorithm(text, text, ~0UL))->generateIV(0),
                     ZOVKRYException, ZOVKRY_ERR_SECRETKEYGEN_FAILED);
}

TEST(ProviderRandom, GivesWhatIsAskedForAndNeverTheSameTwice) {
    const Factory& provider = realProvider();
    const ZOVASNCBuffer seed = viewOf("seed");
    // Each draw makes a new generator from the same seed, so the seed may add to the randomness
    // but must not determine the output.
    const auto draw = [&](unsigned long length) {
        return bytesOf(owned(provider.make_Default_RandomDataGenAlgorithm(&seed))->generateRandomData(length));
    };
    EXPECT_NE(draw(16), draw(16));
    EXPECT_EQ(draw(0), "");
    EXPECT_EQ(draw(100000).size(), 100000U);

    const auto aes = owned(provider.make_AES_SecretKeyGenAlgorithm(192));
    // A length of 0 asks for the cipher's own vector size, here one AES block, and not for an
    // empty vector.
    EXPECT_EQ(aes->generateIV(0).size(), 16U);
    EXPECT_EQ(aes->generateKey().getKeySizeInBits(), 192U);
    // Sizes are in bits, so 16, which would be a valid number of bytes, is answered with null.
    EXPECT_EQ(provider.make_AES_SecretKeyGenAlgorithm(16), nullptr);
    const ZOVBuffer des = owned(provider.make_DES3KEY_SecretKeyGenAlgorithm())->generateKey().getKeyBlob();
    // Correcting the parity of a key that already has it changes nothing, so equality shows that
    // the generator had set it.
    EXPECT_EQ(hexOf(des), hexOf(ZOVKRYUtility::DesParityCorrect(des)));
}

TEST(ProviderBase64, WritesOneLineAndReadsOnlyGoodText) {
    const auto encoding = owned(realProvider().make_BASE64_EncodeAlgorithm());
    const auto decoding = owned(realProvider().make_BASE64_DecodeAlgorithm());
    // The lengths leave 1, 2 and 0 bytes over after groups of three, and so need two, one and no
    // padding signs. The 120 letters must come without a line break.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {std::string(90, '\0'), std::string(120, 'A')}};
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(bytesOf(encoding->encodeData(viewOf(bytes))), text);
        EXPECT_EQ(bytesOf(decoding->decodeData(viewOf(text))), bytes);

        // Pieces that end inside a group must add no padding.
        encoding->encodeDataInit();
        decoding->decodeDataInit();
        for (const char byte : bytes) encoding->encodeDataUpdate(viewOf({&byte, 1}));
        for (const char letter : text) decoding->decodeDataUpdate(viewOf({&letter, 1}));
        EXPECT_EQ(bytesOf(encoding->encodeDataFinal()), text);
        EXPECT_EQ(bytesOf(decoding->decodeDataFinal()), bytes);
    }
    // White space is skipped wherever it stands, even between the two padding signs: "Zm9v" gives
    // "foo" and "Yg==" gives "b".
    EXPECT_EQ(bytesOf(decoding->decodeData(viewOf(" Zm9v\r\n\tYg=\n=\n"))), "foob");
    // Padding that is missing, excessive, misplaced or followed by more text, then octets outside
    // the alphabet. The dashes after a full group must not pass for the end of the data, and 0xff
    // is negative where char is signed, which matters to a table lookup.
    for (const char* bad : {"Zg", "Z===", "====", "Zg==Zg==", "Z=g=", "Zm9*", "Zm9v----", "Zm9-", "Zm9\xff"}) {
        EXPECT_ZOV_THROW(decoding->decodeData(viewOf(bad)), ZOVKRYException, ZOVKRY_ERR_DECODE_FAILED) << bad;
    }
}

}  // namespace
