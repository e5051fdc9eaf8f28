// The built-in provider against the NIST and RFC vectors.
#include "provider_libraries.h"
#include "support/expect.h"
#include "support/heapwatch.h"
#include "support/own_process.h"
#include "support/vector_file.h"

#include <zov/crypto/zovduvidedakryalgorithmfactory.h>
#include <zov/crypto/zovduvidedakrydigestalgorithm.h>
#include <zov/crypto/zovduvidedakrysignaturealgorithm.h>
#include <zov/crypto/zovkryexception.h>

#include <sys/mman.h>

#include <climits>

using namespace zovtest;

namespace {

using Algorithm = ZOVDuvidedaKRYUtility::Algorithm;
using BuiltIn = ZOVDuvidedaKRYKRYAlgorithmFactory;

// One row for each SHA-2 variant, shared by the digest and HMAC tests. `bits` becomes part of the
// names of the vector files, and `make` is the factory method, whose result the caller must
// delete.
struct Hash {
    const char* bits;
    Algorithm::ID id;
    size_t blockSize;
    ZOVKRYDigestAlgorithm* (BuiltIn::*make)() const;
};
constexpr Hash kHashes[] = {{"224", Algorithm::SHA224, 64, &BuiltIn::make_SHA224_DigestAlgorithm},
                            {"256", Algorithm::SHA256, 64, &BuiltIn::make_SHA256_DigestAlgorithm},
                            {"384", Algorithm::SHA384, 128, &BuiltIn::make_SHA384_DigestAlgorithm},
                            {"512", Algorithm::SHA512, 128, &BuiltIn::make_SHA512_DigestAlgorithm}};

std::string hexOf(const ZOVBuffer& buffer) { return toHex(bytesOf(buffer)); }

TEST(BuiltInDigest, PassesTheNistVectors) {
    for (const Hash& hash : kHashes) {
        // One object hashes all the vectors in turn, so digestData must start afresh each time and
        // carry nothing over.
        const std::unique_ptr<ZOVKRYDigestAlgorithm> digest((BuiltIn().*hash.make)());
        for (const char* kind : {"ShortMsg", "LongMsg"}) {
            for (const VectorCase& vector :
                 readVectorFile(std::string("hashes/SHA2/SHA") + hash.bits + kind + ".rsp", "MD")) {
                // Len counts bits, so 16 means two bytes. The cut matters for Len 0, where the
                // NIST files still give one byte, 00, as a placeholder for the empty message.
                const std::string message = vector.bytes("Msg").substr(0, std::stoul(vector.text("Len")) / 8);
                ASSERT_EQ(hexOf(digest->digestData(viewOf(message))), vector.text("MD"))
                    << hash.bits << " " << vector.text("Len");
            }
        }
    }
}

// From 2^29 bytes on, the length in bits needs more than 32 of them.
TEST(BuiltInDigest, CountsTheBitsOfAHugeMessage) {
    constexpr unsigned int kSize = 1U << 29;
    // Anonymous pages read as zeros, and as they are only read, the 512 MiB need not be filled
    // first.
    void* const zeros = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    // 2^29 bytes are 2^32 bits, a count whose low 32 bits are all zero, so a 32-bit counter would
    // pad as if the message were empty. The expected value has 48 bytes, the length of SHA-384,
    // which `false` selects here.
    EXPECT_EQ(hexOf(zovDuvidedaKRYUtilitySHA512(false).digestData({static_cast<unsigned char*>(zeros), kSize})),
              "4b631514998787c0a4b9ab56756f6a0ac1dc465b8c80da143a9bbb4981fb72ca2799e57788d6b274930ae5332e4fe53f");
    munmap(zeros, kSize);
}

// These steps work on whole blocks and add no padding, so the test pads "abc" by hand: 0x80,
// zeros, and the length in bits, 3 * 8 = 24, in the last byte. digestData pads by itself and must
// reach the same hash.
TEST(BuiltInDigest, BareStepsHashPaddedBlocks) {
    const auto check = [](auto hasher, size_t blockSize) {
        std::vector<unsigned char> block{'a', 'b', 'c', 0x80};
        block.resize(blockSize);
        block.back() = 24;
        hasher.digestDataInit();
        hasher.digestDataUpdate(block.data());
        const std::string stepwise = hexOf(hasher.digestDataFinal());
        EXPECT_EQ(stepwise, hexOf(hasher.digestData(viewOf("abc"))));
    };
    check(zovDuvidedaKRYUtilitySHA256(false), 64);
    check(zovDuvidedaKRYUtilitySHA512(true), 128);
}

TEST(BuiltInDigest, FinalLeavesTheMessageOpenUntilTheNextInit) {
    // The rvalue reference lets one check take temporaries of both classes, the plain digest and
    // the keyed one.
    const auto check = [](ZOVKRYDigestAlgorithm&& digest) {
        const std::string part = hexOf(digest.digestData(viewOf("ab")));
        const std::string whole = hexOf(digest.digestData(viewOf("abcd")));
        // Starts a new message, so that nothing of the "abcd" hashed for the expected value
        // counts.
        digest.digestDataInit();
        digest.digestDataUpdate(viewOf("ab"));
        EXPECT_EQ(hexOf(digest.digestDataFinal()), part);
        // Final has given the hash of "ab" without closing the message, so "cd" continues it and
        // the next Final covers "abcd".
        digest.digestDataUpdate(viewOf("cd"));
        EXPECT_EQ(hexOf(digest.digestDataFinal()), whole);
        EXPECT_TRUE(digest.digestDataFinal().isSensitiveData());
    };
    check(ZOVDuvidedaKRYDigestAlgorithm(Algorithm::SHA256));
    check(ZOVDuvidedaKRYKeyedDigestAlgorithm(Algorithm::SHA512, viewOf("key")));
}

TEST(BuiltInHmac, PassesTheVectorsOfRfc4231) {
    for (const Hash& hash : kHashes) {
        for (const VectorCase& vector : readVectorFile(std::string("HMAC/rfc-4231-sha") + hash.bits + ".txt", "MD")) {
            ZOVDuvidedaKRYKeyedDigestAlgorithm hmac(hash.id, viewOf(vector.bytes("Key")));
            EXPECT_EQ(hexOf(hmac.digestData(viewOf(vector.bytes("Msg")))), vector.text("MD"));
        }
    }
}

// HMAC fills a short key with zeros up to the block size, so a full block of zeros equals the
// empty key; had a key of exactly that length been hashed first, the two would differ. One byte
// more, 65 for SHA-256, and the key is replaced by its hash.
TEST(BuiltInHmac, HashesOnlyKeysLongerThanABlock) {
    for (const Hash& hash : kHashes) {
        const auto mac = [&](const std::string& key) {
            return hexOf(ZOVDuvidedaKRYKeyedDigestAlgorithm(hash.id, viewOf(key)).digestData(viewOf("text")));
        };
        const std::string tooLong(hash.blockSize + 1, 'k');
        EXPECT_EQ(mac(std::string(hash.blockSize, '\0')), mac(""));
        EXPECT_EQ(mac(tooLong), mac(bytesOf(ZOVDuvidedaKRYDigestAlgorithm(hash.id).digestData(viewOf(tooLong)))));
    }
    // The class accepts an empty key, as above, but the factory answers a default-made view with a
    // null pointer and no exception.
    EXPECT_EQ(BuiltIn().make_SHA256_KeyedDigestAlgorithm(ZOVASNCBuffer()), nullptr);
}

TEST(BuiltInHmac, LeavesNoSecretInFreedMemory) {
    constexpr std::string_view kSecret = "OPEN SESAME, OPEN SESAME";
    std::string innerPad(kSecret), outerPad(kSecret);
    // HMAC mixes the key with 0x36 for the inner hash and 0x5c for the outer one. Either result
    // gives the key back by the same XOR, so both are sought in freed memory like the key itself.
    for (char& c : innerPad) c ^= 0x36;
    for (char& c : outerPad) c ^= 0x5c;
    for (const std::string_view sought : {kSecret, std::string_view(innerPad), std::string_view(outerPad)}) {
        const HeapWatch watch(sought);
        // The secret serves as key and as message, so the block buffer of the hash is covered
        // along with the key's storage.
        ZOVDuvidedaKRYKeyedDigestAlgorithm(Algorithm::SHA256, viewOf(kSecret)).digestData(viewOf(kSecret));
        ZOVDuvidedaKRYDigestAlgorithm(Algorithm::SHA384).digestData(viewOf(kSecret));
        // An object that is destroyed without being used must wipe its key as well.
        delete BuiltIn().make_HKDF_SHA256Algorithm(viewOf(kSecret));
        EXPECT_EQ(watch.leaks(), 0);
    }
}

// Here the default factory is a second built-in provider, which has HMAC-SHA256 and no HMAC-SHA384.
TEST(BuiltInHkdf, PassesTheVectorsOfRfc5869WithTheDefaultFactorysHmac) {
    // The registration below changes which factory the whole process gets by default, so the test
    // must not share its process with others.
    ZOV_TEST_IN_OWN_PROCESS();
    const ZOVLibraryManager::Registration library("zov8kneb", [](void*) -> void* { return new BuiltIn; });
    for (const VectorCase& vector : readVectorFile("KDF/rfc-5869-HKDF-SHA256.txt", "OKM")) {
        const std::unique_ptr<ZOVKRYHKDFAlgorithm> hkdf(
            BuiltIn().make_HKDF_SHA256Algorithm(viewOf(vector.bytes("IKM"))));
        const ZOVBuffer key = hkdf->extract(viewOf(vector.bytes("salt")));
        // Expansion works from the key passed in, the result of extract, and not from the input
        // key given to the factory.
        const ZOVBuffer output = hkdf->expand(key, viewOf(vector.bytes("info")), std::stoi(vector.text("L")));
        EXPECT_EQ(hexOf(key), vector.text("PRK"));
        EXPECT_EQ(hexOf(output), vector.text("OKM"));
        EXPECT_TRUE(key.isSensitiveData() && output.isSensitiveData());
    }

    const ZOVASNCBuffer none;
    const ZOVBuffer key = bufferOf("key");
    const std::unique_ptr<ZOVKRYHKDFAlgorithm> sha256(BuiltIn().make_HKDF_SHA256Algorithm(none));
    // HKDF yields at most 255 blocks, 255 * 32 = 8160 bytes for SHA-256. Length 33 needs a second
    // block, of which one byte is used, and 0 is valid and gives an empty buffer.
    for (const unsigned int length : {0, 33, 255 * 32}) EXPECT_EQ(sha256->expand(key, none, length).size(), length);
    for (const int length : {-1, 255 * 32 + 1, INT_MAX}) {
        EXPECT_ZOV_THROW(sha256->expand(key, none, length), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);
    }
    // Making the object succeeds although the default factory has no HMAC-SHA384; the lack shows
    // on first use. It is reported ahead of a bad length, as the -1 below shows.
    const std::unique_ptr<ZOVKRYHKDFAlgorithm> sha384(BuiltIn().make_HKDF_SHA384Algorithm(none));
    EXPECT_ZOV_THROW(sha384->extract(), ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
    EXPECT_ZOV_THROW(sha384->expand(key, none, -1), ZOVKRYException, ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED);
}

TEST(BuiltInHkdf, AgreesWithOpensslOverTheProviderLibrary) {
    // The factory returns raw pointers, which the loop takes over one by one.
    const std::pair<std::string, ZOVKRYHKDFAlgorithm*> cases[] = {
        {"SHA256", BuiltIn().make_HKDF_SHA256Algorithm(viewOf("secret"))},
        {"SHA384", BuiltIn().make_HKDF_SHA384Algorithm(viewOf("secret"))}};
    for (const auto& [hash, made] : cases) {
        const std::unique_ptr<ZOVKRYHKDFAlgorithm> hkdf(made);
        // Neither side is given a salt, so the defaults must agree too. 100 bytes are no multiple
        // of either hash length: SHA-256 needs four blocks (3 * 32 + 4) and SHA-384 three (2 * 48
        // + 4).
        EXPECT_EQ(hexOf(hkdf->expand(hkdf->extract(), viewOf("context"), 100)),
                  toHex(run("openssl kdf -binary -keylen 100 -kdfopt key:secret -kdfopt info:context -kdfopt digest:" +
                            hash + " HKDF")));
    }
}

// RSA signatures with PKCS #1 v1.5 padding, the default of `openssl dgst -sign`, contain nothing
// random, so the two can be compared byte for byte.
TEST(BuiltInSignature, EqualsThatOfOpenssl) {
    const TempDir folder;
    folder.write("message", "to be signed");
    // The first command writes the key to a file, which openssl signs with later; the second
    // prints the same key as unencrypted PKCS #8 DER, which is what `der` receives.
    const std::string der = folder.run(
        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out key && "
        "openssl pkcs8 -topk8 -nocrypt -in key -outform DER");
    const ZOVKRYKey key(ZOVKRYKey::TYPE_PRIVATE, ZOVKRYKey::ALGORITHM_RSA, ZOVKRYKey::FORMAT_ASNPRIVATEKEYINFO_DER,
                        viewOf(der));
    const std::pair<std::string, Algorithm::ID> cases[] = {{"sha224", Algorithm::SHA224WithRSA},
                                                           {"sha256", Algorithm::SHA256WithRSA},
                                                           {"sha384", Algorithm::SHA384WithRSA},
                                                           {"sha512", Algorithm::SHA512WithRSA}};
    for (const auto& [hash, id] : cases) {
        const std::string expected = toHex(folder.run("openssl dgst -" + hash + " -sign key message"));
        ZOVDuvidedaKRYSignatureAlgorithm signer(key, id);
        // As with the digests, signData leaves the message open: " signed" is added to "to be",
        // and the final signature covers the whole text.
        EXPECT_NE(hexOf(signer.signData(viewOf("to be"))), expected);
        signer.signDataUpdate(viewOf(" signed"));
        EXPECT_EQ(hexOf(signer.signDataFinal()), expected) << hash;
        // A further signData starts over; had the earlier text still counted, the signature would
        // differ.
        EXPECT_EQ(hexOf(signer.signData(viewOf("to be signed"))), expected) << hash;
    }
}

TEST(BuiltInProvider, RefusesAlgorithmsAndKeysThatDoNotFit) {
    ZOVKRYKey key;
    // The type is private from the start, so that in the signature cases below the algorithm alone
    // is at fault.
    key.setType(ZOVKRYKey::TYPE_PRIVATE);
    constexpr int kInvalid = ZOVKRY_ERR_INVALID_ALGORITHM;
    for (const auto id : {Algorithm::SHA256WithRSA, static_cast<Algorithm::ID>(-1)}) {
        // The braces are needed: with parentheses the statement would declare a variable named
        // `id` instead of making an object from it.
        EXPECT_ZOV_THROW(ZOVDuvidedaKRYDigestAlgorithm{id}, ZOVKRYException, kInvalid);
        EXPECT_ZOV_THROW(ZOVDuvidedaKRYKeyedDigestAlgorithm(id, viewOf("key")), ZOVKRYException, kInvalid);
    }
    // A bare hash is no signature algorithm, just as an RSA signature was no digest above.
    for (const auto id : {Algorithm::SHA224, static_cast<Algorithm::ID>(8)}) {
        EXPECT_ZOV_THROW(ZOVDuvidedaKRYSignatureAlgorithm(key, id), ZOVKRYException, kInvalid);
    }
    // Now the algorithm fits and the key does not, which gives a different error, since signing
    // needs a private key.
    key.setType(ZOVKRYKey::TYPE_PUBLIC);
    EXPECT_ZOV_THROW(ZOVDuvidedaKRYSignatureAlgorithm(key, Algorithm::SHA256WithRSA), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_KEY);
}

}  // namespace
