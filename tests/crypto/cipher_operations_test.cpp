// One-shot encryption and decryption, against published vectors and the openssl command.
#include "operations.h"
#include "support/test_provider.h"
#include "support/vector_file.h"

using namespace zovtest;

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using Utility = ZOVKRYUtility;
using View = const ZOVASNCBuffer&;
using enum ZOVKRYKey::Algorithm;

constexpr int kDecryptionFailed = ZOVKRY_ERR_DECRYPTION_FAILED;
const std::string kAesSizes[] = {"128", "192", "256"};
// Has 32 bytes, enough for an AES-256 key. Shorter keys, vectors and whole-block messages are cut
// from it.
const std::string kKeyBytes = "0123456789abcdefFEDCBA9876543210";
// Has 30 bytes, a multiple of neither 8 nor 16, so padding adds 2 bytes for both block sizes.
const std::string kMessage = "neither empty nor whole blocks";

// Lets one test body run over several ciphers whose functions share these signatures. The
// arguments are key, vector, padding flag and data; the ZOVBuffer pointer of encrypt receives the
// vector that was used.
struct Cbc {
    ZOVKRYKey::Algorithm algorithm;
    ZOVBuffer (*encrypt)(const ZOVKRYKey&, View, bool, View, ZOVBuffer*, const Factory*);
    ZOVBuffer (*decrypt)(const ZOVKRYKey&, View, bool, View, const ZOVASNCBuffer*, const Factory*);
};

constexpr Cbc kAes{ALGORITHM_AES, Utility::encryptData_AESCBC, Utility::decryptData_AESCBC};
constexpr Cbc kDes{ALGORITHM_DES, Utility::encryptData_DESCBCIV8, Utility::decryptData_DESCBCIV8};
constexpr Cbc kDes2{ALGORITHM_DES2KEY, Utility::encryptData_DES2KEYEDECBCIV8, Utility::decryptData_DES2KEYEDECBCIV8};
constexpr Cbc kDes3{ALGORITHM_DES3KEY, Utility::encryptData_DES3KEYEDECBCIV8, Utility::decryptData_DES3KEYEDECBCIV8};
constexpr Cbc kRc2{ALGORITHM_RC2, Utility::encryptData_RC2CBCIV8, Utility::decryptData_RC2CBCIV8};

void expectCbcVectors(const Cbc& cipher, const std::string& file, std::initializer_list<const char*> keyFields) {
    for (const VectorCase& vector : readVectorFile("ciphers/" + file, "COUNT")) {
        std::string keyBytes;
        // Joins the parts of a multiple DES key in the order given, so KEY1, KEY2 and KEY3 make
        // one key of 24 bytes.
        for (const char* field : keyFields) keyBytes += vector.bytes(field);
        const ZOVKRYKey key = secretKey(cipher.algorithm, keyBytes);
        const std::string iv = vector.bytes("IV"), plain = vector.bytes("PLAINTEXT"),
                          secret = vector.bytes("CIPHERTEXT");
        // Padding is off because the published ciphertexts cover exactly the plaintext blocks;
        // with it, a block would be added. ASSERT leaves the file at its first mismatch.
        ASSERT_EQ(bytesOf(cipher.encrypt(key, viewOf(iv), false, viewOf(plain), nullptr, nullptr)), secret)
            << vector.place;
        ASSERT_EQ(bytesOf(cipher.decrypt(key, viewOf(iv), false, viewOf(secret), nullptr, nullptr)), plain)
            << vector.place;
    }
}

TEST(CipherOperations, AesCbcPassesTheNistVectors) {
    for (const std::string& size : kAesSizes) {
        for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"}) {
            // The brackets are needed: without them two character pointers would be added, which
            // does not compile. A resulting name is AES/CBC/CBCGFSbox128.rsp.
            expectCbcVectors(kAes, "AES/CBC/CBC" + (kind + size) + ".rsp", {"KEY"});
        }
    }
}

TEST(CipherOperations, TripleDesPassesTheNistVectors) {
    expectCbcVectors(kDes, "3DES/CBC/TCBCMMT1.rsp", {"KEY1"});
    expectCbcVectors(kDes2, "3DES/CBC/TCBCMMT2.rsp", {"KEY1", "KEY2"});
    expectCbcVectors(kDes3, "3DES/CBC/TCBCMMT3.rsp", {"KEY1", "KEY2", "KEY3"});
    // The file lists one key for all three parts, so the field is repeated to reach the full
    // length.
    expectCbcVectors(kDes3, "3DES/CBC/TCBCvarkey.rsp", {"KEYs", "KEYs", "KEYs"});
}

TEST(CipherOperations, Rc4PassesTheVectorsOfRfc6229) {
    for (const std::string bits : {"40", "56", "64", "80", "128", "192", "256"}) {
        for (const VectorCase& vector : readVectorFile("ciphers/ARC4/rfc-6229-" + bits + ".txt", "COUNT")) {
            const ZOVKRYKey key = secretKey(ALGORITHM_RC4, vector.bytes("KEY"));
            // RC4 can't jump ahead in its key stream, so filler uses up the first OFFSET bytes.
            // For an offset of 16, 16 letters go in front and the ciphertext is compared from byte
            // 16 on.
            const std::string plain = std::string(vector.number("OFFSET"), 'x') + vector.bytes("PLAINTEXT");
            const ZOVBuffer secret = Utility::encryptData_RC4(key, viewOf(plain), nullptr, nullptr);
            ASSERT_EQ(bytesOf(secret).substr(vector.number("OFFSET")), vector.bytes("CIPHERTEXT")) << vector.place;
            ASSERT_EQ(bytesOf(Utility::decryptData_RC4(key, secret.get(), nullptr, nullptr)), plain) << vector.place;
        }
    }
}

TEST(CipherOperations, PaddedCbcAgreesWithOpenssl) {
    // RC2 appears with keys of 16, 8 and 5 bytes because its result also depends on the effective
    // key bits, which here have to follow the key length: 128, 64 and 40.
    const struct {
        const Cbc& cipher;
        std::string name;
        size_t keyLength, blockLength;
    } cases[] = {{kDes, "des", 8, 8},    {kDes2, "des-ede", 16, 8}, {kDes3, "des-ede3", 24, 8}, {kRc2, "rc2", 16, 8},
                 {kRc2, "rc2-64", 8, 8}, {kRc2, "rc2-40", 5, 8},    {kAes, "aes-192", 24, 16}};
    for (const auto& [cipher, name, keyLength, blockLength] : cases) {
        const ZOVKRYKey key = secretKey(cipher.algorithm, kKeyBytes.substr(0, keyLength));
        // Starts at byte 7 so that the vector differs from the beginning of the key. The longest
        // one, 16 bytes, ends at byte 23 of 32.
        const std::string iv = kKeyBytes.substr(7, blockLength);
        // The three lengths are the cases of padding: nothing at all gives one block of padding,
        // 30 bytes are filled up to 32, and 32 bytes gain a whole block, making 40 or 48.
        for (const std::string& plain : {std::string(), kMessage, kKeyBytes}) {
            SCOPED_TRACE(name + " " + plain);
            // Single DES and RC2 live in openssl's legacy provider, and naming one provider stops
            // the automatic loading of the default, so both are named. The plaintext is the format
            // string of printf and must stay free of percent signs, backslashes and quotes.
            const std::string secret = run("printf '" + plain + "' | openssl enc -provider legacy -provider default -" +
                                           name + "-cbc -K " + toHex(blobOf(key)) + " -iv " + toHex(iv));
            EXPECT_EQ(bytesOf(cipher.encrypt(key, viewOf(iv), true, viewOf(plain), nullptr, nullptr)), secret);
            EXPECT_EQ(bytesOf(cipher.decrypt(key, viewOf(iv), true, viewOf(secret), nullptr, nullptr)), plain);
        }
    }
}

TEST(CipherOperations, BadPaddingAndPartBlocksThrow) {
    const ZOVASNCBuffer iv;
    for (const Cbc& cipher : {kAes, kDes2, kRc2}) {
        const ZOVKRYKey key = secretKey(cipher.algorithm, kKeyBytes.substr(0, 16));
        // Three endings that padding can't have: a count of 0, a count of 2 whose other byte is 3,
        // and a count of 0x11 = 17, more than a block of 8 or 16.
        for (const char* end : {"0100", "0302", "1111"}) {
            const std::string blocks = kKeyBytes.substr(0, 30) + fromHex(end);
            // Encrypted with padding off, so that the bad ending is kept as it is; 30 + 2 bytes
            // are whole blocks for each cipher here.
            const ZOVBuffer secret = cipher.encrypt(key, iv, false, viewOf(blocks), nullptr, nullptr);
            EXPECT_ZOV_THROW(cipher.decrypt(key, iv, true, secret.get(), nullptr, nullptr), ZOVKRYException,
                             kDecryptionFailed);
        }
        EXPECT_THROW(cipher.decrypt(key, iv, true, viewOf(""), nullptr, nullptr), ZOVKRYException);
        // With padding off, 30 bytes are refused in both directions; they are neither filled up
        // nor cut.
        EXPECT_THROW(cipher.decrypt(key, iv, false, viewOf(kMessage), nullptr, nullptr), ZOVKRYException);
        EXPECT_THROW(cipher.encrypt(key, iv, false, viewOf(kMessage), nullptr, nullptr), ZOVKRYException);
    }
}

/// An authenticated cipher with its key and nonce. The provider puts the tag after the ciphertext.
struct Sealer {
    std::function<ZOVBuffer(View data, View additionalData)> seal, open;
};

// The arguments after the name are pasted into both lambdas and evaluated at each call, so they
// may use the parameter "additional", and "key" must exist where the macro is used. Capturing by
// value matters: the Sealer outlives the function that builds it, and references to the caller's
// nonce could dangle.
#define SEALER(name, ...)                                                                     \
    Sealer {                                                                                  \
        [=](View data, View additional) {                                                     \
            return Utility::encryptData_##name(key, __VA_ARGS__, data, nullptr, nullptr);     \
        },                                                                                    \
            [=](View data, View additional) {                                                 \
                return Utility::decryptData_##name(key, __VA_ARGS__, data, nullptr, nullptr); \
            }                                                                                 \
    }

// The provider joins the vector and the nonce, so any split will do.
Sealer gcm(const ZOVKRYKey& key, const std::string& nonce) {
    // Splitting after one byte works for any nonce that is not empty.
    return SEALER(AESGCM, viewOf(nonce.substr(0, 1)), viewOf(nonce.substr(1)), additional, true);
}
Sealer chaCha(const ZOVKRYKey& key, const std::string& nonce) {
    return SEALER(ChaChaPoly1305, viewOf(nonce.substr(0, 4)), viewOf(nonce.substr(4)), additional, true);
}
Sealer ccm(const ZOVKRYKey& key, const std::string& nonce, unsigned int tagLength) {
    return SEALER(AESCCM, viewOf(nonce), additional, tagLength);
}

/// Without `plain`, the message is a forgery.
void expectSealed(const Sealer& cipher, const std::string& additional, const std::string& sealed,
                  const std::optional<std::string>& plain) {
    // With key and nonce fixed the result is determined, so sealing is compared byte for byte. A
    // forgery can only be opened, and has to fail with exactly this error code.
    if (plain) {
        EXPECT_EQ(bytesOf(cipher.seal(viewOf(*plain), viewOf(additional))), sealed);
        EXPECT_EQ(bytesOf(cipher.open(viewOf(sealed), viewOf(additional))), *plain);
    } else {
        EXPECT_ZOV_THROW(cipher.open(viewOf(sealed), viewOf(additional)), ZOVKRYException, kDecryptionFailed);
    }
}

TEST(CipherOperations, AesGcmPassesTheNistVectors) {
    for (const std::string& size : kAesSizes) {
        for (const VectorCase& vector : readVectorFile("ciphers/AES/GCM/gcmDecrypt" + size + ".rsp", "Count")) {
            // Taglen counts bits, so this keeps the 16-byte tags. gcm() has no argument for
            // another length, unlike ccm().
            if (vector.number("Taglen") != 128) continue;
            SCOPED_TRACE(vector.place);
            expectSealed(gcm(secretKey(ALGORITHM_AES, vector.bytes("Key")), vector.bytes("IV")), vector.bytes("AAD"),
                         vector.bytes("CT") + vector.bytes("Tag"),
                         vector.has("FAIL") ? std::nullopt : std::optional(vector.bytes("PT")));
        }
    }
}

TEST(CipherOperations, AesCcmPassesTheNistVectors) {
    for (const std::string& size : kAesSizes) {
        for (const char* kind : {"DVPT", "VADT", "VNT", "VPT", "VTT"}) {
            for (const VectorCase& vector : readVectorFile("ciphers/AES/CCM/" + (kind + size) + ".rsp", "Count")) {
                SCOPED_TRACE(vector.place);
                // An empty field is written as one zero byte.
                std::optional<std::string> plain;
                // A missing Payload marks a forgery. With Plen 0 the zero byte is cut away and an
                // empty but genuine message remains, which is not the same as no message. CT needs
                // no tag appended, as it already contains it.
                if (vector.has("Payload")) plain = vector.bytes("Payload").substr(0, vector.number("Plen"));
                expectSealed(
                    ccm(secretKey(ALGORITHM_AES, vector.bytes("Key")), vector.bytes("Nonce"), vector.number("Tlen")),
                    vector.bytes("Adata").substr(0, vector.number("Alen")), vector.bytes("CT"), plain);
            }
        }
    }
}

TEST(CipherOperations, ChaChaPoly1305PassesThePublishedVectors) {
    for (const VectorCase& vector : readVectorFile("ciphers/ChaCha20Poly1305/boringssl.txt", "COUNT")) {
        SCOPED_TRACE(vector.place);
        // The key is labelled ALGORITHM_AES, and the ChaCha20-Poly1305 functions have to accept it
        // so.
        expectSealed(chaCha(secretKey(ALGORITHM_AES, vector.bytes("KEY")), vector.bytes("NONCE")), vector.bytes("AD"),
                     vector.bytes("CT") + vector.bytes("TAG"), vector.bytes("IN"));
    }
}

TEST(CipherOperations, AnyChangeToASealedMessageThrows) {
    const ZOVKRYKey key = secretKey(ALGORITHM_AES, kKeyBytes);
    const std::string nonce = "twelve bytes";
    for (const Sealer& cipher : {gcm(key, nonce), chaCha(key, nonce), ccm(key, nonce, 8)}) {
        for (const std::string& plain : {std::string(), kMessage}) {
            const std::string sealed = bytesOf(cipher.seal(viewOf(plain), viewOf("header")));
            expectSealed(cipher, "header", sealed, plain);
            // "Header" differs from "header" in a single bit, and the additional data must be
            // protected as strictly as the message.
            expectSealed(cipher, "Header", sealed, {});
            expectSealed(cipher, "", sealed, {});
            // Tries a change at each position and a cut to each shorter length, down to nothing.
            // Cuts shorter than the tag, 8 bytes for CCM and 16 for the others, must give the same
            // error as a wrong tag. With an empty message, the tag is all there is to change.
            for (size_t i = 0; i < sealed.size(); ++i) {
                expectSealed(cipher, "header", withBitFlipped(sealed, i), {});
                expectSealed(cipher, "header", sealed.substr(0, i), {});
            }
        }
    }
}

TEST(CipherOperations, RsaAgreesWithOpenssl) {
    const TempDir folder;
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_RSA(1024, nullptr);
    // These refer into pair, which therefore has to outlive them. The command always gets the
    // private key file, since it also contains the public numbers that -encrypt needs.
    const ZOVKRYKey &ours = pair.getPrivateKey(), &theirs = pair.getPublicKey();
    writePair(folder, "rsa", pair);
    const auto pkeyutl = [&](const std::string& options, const std::string& input) {
        return folder.run("openssl pkeyutl -keyform DER -inkey rsa.key " + options + " -in " +
                          folder.write("input", input));
    };

    // Encryption with the public key pads with random bytes, so ciphertexts can't be compared and
    // each side decrypts what the other made.
    EXPECT_EQ(pkeyutl("-decrypt", bytesOf(Utility::encryptData_RSAPKCS(theirs, viewOf(kMessage), nullptr, nullptr))),
              kMessage);
    EXPECT_EQ(bytesOf(Utility::decryptData_RSAPKCS(ours, viewOf(pkeyutl("-encrypt", kMessage)), nullptr, nullptr)),
              kMessage);

    const std::string signature = pkeyutl("-sign", kMessage);
    // Encrypting with the private key is the raw signature operation. Its padding is fixed, so
    // here the bytes themselves must be equal.
    EXPECT_EQ(bytesOf(Utility::encryptData_RSAPKCS(ours, viewOf(kMessage), nullptr, nullptr)), signature);
    EXPECT_EQ(bytesOf(Utility::decryptData_RSAPKCS(theirs, viewOf(signature), nullptr, nullptr)), kMessage);
    EXPECT_THROW(Utility::decryptData_RSAPKCS(theirs, viewOf(withBitFlipped(signature, 9)), nullptr, nullptr),
                 ZOVKRYException);

    // Without padding the input must fill the modulus, 1024 / 8 = 128 bytes, and be a smaller
    // number. The letter x is 0x78 and a 1024-bit modulus starts at 0x80 or above, so it fits.
    const std::string block(128, 'x'), raw = pkeyutl("-encrypt -pkeyopt rsa_padding_mode:none", block);
    EXPECT_EQ(bytesOf(Utility::encryptData_RSA(theirs, viewOf(block), nullptr, nullptr)), raw);
    EXPECT_EQ(bytesOf(Utility::decryptData_RSA(ours, viewOf(raw), nullptr, nullptr)), block);
    // PKCS #1 padding takes at least 11 bytes, which leaves room for 117, so 128 are too many.
    EXPECT_THROW(Utility::encryptData_RSAPKCS(theirs, viewOf(block), nullptr, nullptr), ZOVKRYException);
}

TEST(CipherOperations, TheVectorIsReportedBeforeEncrypting) {
    const ZOVKRYKey key = secretKey(ALGORITHM_AES, kKeyBytes);
    const std::string iv = kKeyBytes.substr(16);
    ZOVBuffer out = bufferOf("earlier");
    // RC4 has no vector, so the buffer must keep its text. The check below covers this call and
    // the one refused by the provider: nothing is reported if the algorithm can't be made.
    Utility::encryptData_RC4(secretKey(ALGORITHM_RC4, kKeyBytes), viewOf(kMessage), &out, nullptr);
    const TestProvider none("none");
    EXPECT_ZOV_THROW(kAes.encrypt(key, viewOf(iv), true, viewOf(kMessage), &out, &none), ZOVKRYException,
                     ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED, "");
    EXPECT_EQ(bytesOf(out), "earlier");

    // The 30 bytes fail for lack of padding, yet the vector has already been written. A filled
    // buffer therefore does not mean that the encryption succeeded.
    EXPECT_THROW(kAes.encrypt(key, viewOf(iv), false, viewOf(kMessage), &out, nullptr), ZOVKRYException);
    EXPECT_EQ(bytesOf(out), iv);

    // The output may be the very buffer that holds the data.
    out = bufferOf(kMessage);
    // Reporting the vector replaces the very bytes that the data view refers to, so the plaintext
    // has to be secured before that. Afterwards out holds the vector, and the decryption below
    // uses it as such.
    const ZOVBuffer secret = kAes.encrypt(key, viewOf(iv), true, out.get(), &out, nullptr);
    EXPECT_EQ(bytesOf(kAes.decrypt(key, out.get(), true, secret.get(), nullptr, nullptr)), kMessage);
}

}  // namespace
