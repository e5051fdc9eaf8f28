// One-shot signing and verification, against the openssl command, NIST's vectors and a test provider.
#include "operations.h"
#include "support/test_provider.h"
#include "support/vector_file.h"

#include <zov/x509/algorithmid.h>

using namespace zovtest;

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using Utility = ZOVKRYUtility;
using Texts = std::vector<std::string>;
using enum ZOVKRYKey::Algorithm;

constexpr int kNotSupported = ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED;
const std::string kMessage = "the message to be signed";

// One row for each one-shot signature function pair in the library. The two function pointers let
// the same test body run over all rows, and the strings say what that body should expect: name
// completes "signData_" or "verifyData_" in an error text, maker is the middle part of the name
// under which a provider is asked for the algorithm.
struct Scheme {
    std::string name;
    // Differs from name only for Dilithium, where the operation is SHA256WithDilithium but the
    // provider is asked for DilithiumWithSHA256.
    std::string maker;
    ZOVKRYKey::Algorithm algorithm;
    std::string hash;
    ZOVBuffer (*sign)(const ZOVKRYKey&, const ZOVASNCBuffer&, const Factory*);
    bool (*verify)(const ZOVKRYKey&, const ZOVASNCBuffer&, const ZOVASNCBuffer&, const Factory*);
};

// The helper macros below paste the hash into the name before SCHEME is expanded, so # already
// sees a whole word: RSA(SHA1) gives the string "SHA1WithRSA" and the functions
// signData_SHA1WithRSA and verifyData_SHA1WithRSA.
#define SCHEME(name, maker, A, H) \
    Scheme { #name, #maker, ALGORITHM_##A, #H, Utility::signData_##name, Utility::verifyData_##name }
#define RSA(H) SCHEME(H##WithRSA, H##WithRSA, RSA, H)
#define SHA(H) RSA(H), SCHEME(H##WithDSA, H##WithDSA, DSA, H), SCHEME(ECDSAWith##H, ECDSAWith##H, EC, H)
#define DILITHIUM(H) SCHEME(H##WithDilithium, DilithiumWith##H, DILITHIUM, H)
// MD2 and MD5 exist for RSA only, each SHA entry stands for three rows, and Dilithium has three of
// its own: 2 + 9 * 3 + 3 = 32 rows. A pair of algorithm and hash must stay unique, since schemeOf
// returns the first match.
const Scheme kSchemes[] = {RSA(MD2),      RSA(MD5),          SHA(SHA1),         SHA(SHA224),      SHA(SHA256),
                           SHA(SHA384),   SHA(SHA512),       SHA(SHA3_224),     SHA(SHA3_256),    SHA(SHA3_384),
                           SHA(SHA3_512), DILITHIUM(SHA256), DILITHIUM(SHA384), DILITHIUM(SHA512)};

// The reference points into the static table, so callers may keep it. A pair that is not in the
// table throws, which fails the calling test instead of skipping the case.
const Scheme& schemeOf(ZOVKRYKey::Algorithm algorithm, const std::string& hash) {
    for (const Scheme& scheme : kSchemes) {
        if (scheme.algorithm == algorithm && scheme.hash == hash) return scheme;
    }
    throw std::runtime_error("no scheme for " + hash);
}

// Turns a table name into a digest option of openssl dgst: "SHA3_256" becomes "-SHA3-256", and
// "SHA256" only gains the dash.
std::string hashOption(std::string hash) {
    std::replace(hash.begin(), hash.end(), '_', '-');
    return "-" + hash;
}

/// Each side must accept the other's signature, and we must accept nothing that is one bit away from it.
template <class Verify>
void expectAgreement(const TempDir& folder, const std::string& options, const ZOVBuffer& ours, Verify verify) {
    // The folder must already hold signer.key and signer.pub, which the callers put there with
    // writePair. The message and our signature are written anew on each call, so one folder serves
    // a whole loop.
    SCOPED_TRACE(options);
    folder.write("message", kMessage);
    folder.write("ours", bytesOf(ours));
    const std::string dgst = "openssl dgst -keyform DER " + options;
    EXPECT_EQ(folder.tryRun(dgst + " -verify signer.pub -signature ours message").output, "Verified OK\n");

    const std::string theirs = folder.run(dgst + " -sign signer.key message");
    EXPECT_TRUE(verify(viewOf(kMessage), viewOf(theirs)));
    EXPECT_FALSE(verify(viewOf(withBitFlipped(kMessage, 3)), viewOf(theirs)));
    // DSA and ECDSA signatures begin with a DER tag and length, so the first two positions damage
    // the structure while the middle and the end damage the numbers. Verification must answer
    // false even where the DER no longer parses, because an exception here would fail the test.
    for (const size_t index : {size_t{0}, size_t{1}, theirs.size() / 2, theirs.size() - 1}) {
        EXPECT_FALSE(verify(viewOf(kMessage), viewOf(withBitFlipped(theirs, index)))) << index;
    }
    // Empty, one byte short, one byte too long at the end, and one too long at the front. For RSA
    // the last is still the same number, as a leading zero adds nothing, so only a check of the
    // length can refuse it.
    for (const std::string& wrong :
         {std::string(), theirs.substr(0, theirs.size() - 1), theirs + '\0', '\0' + theirs}) {
        EXPECT_FALSE(verify(viewOf(kMessage), viewOf(wrong))) << "length " << wrong.size();
    }
}

void expectAgreementOnEveryHash(const ZOVKRYKeyPair& pair) {
    const TempDir folder;
    writePair(folder, "signer", pair);
    for (const Scheme& scheme : kSchemes) {
        // The key's own algorithm picks the rows: an RSA key runs through ten hashes, a DSA or EC
        // key through nine. MD2 is passed over because OpenSSL is normally built without it.
        if (scheme.algorithm != pair.getPublicKey().getAlgorithm() || scheme.hash == "MD2") continue;
        expectAgreement(
            folder, hashOption(scheme.hash), scheme.sign(pair.getPrivateKey(), viewOf(kMessage), nullptr),
            [&](auto data, auto signature) { return scheme.verify(pair.getPublicKey(), data, signature, nullptr); });
    }
}

TEST(SignatureOperations, RsaAgreesWithOpenssl) {
    expectAgreementOnEveryHash(Utility::generateKeyPair_RSA(2048, nullptr));
}
TEST(SignatureOperations, DsaAgreesWithOpenssl) {
    expectAgreementOnEveryHash(Utility::generateKeyPair_DSA(1024, nullptr));
}
TEST(SignatureOperations, EcdsaAgreesWithOpenssl) {
    // The two sizes reach different cases. On 256 bits the SHA384 and SHA512 digests are longer
    // than the group order and get cut. On 521 bits nothing is cut, but R and S take up to 66
    // bytes each, so the sequence around them can pass 127 bytes and need a length of more than
    // one byte.
    for (const unsigned long bits : {256, 521})
        expectAgreementOnEveryHash(Utility::generateKeyPair_ECDSA(bits, nullptr));
}

TEST(SignatureOperations, PssAgreesWithOpenssl) {
    const TempDir folder;
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_RSA(2048, nullptr);
    writePair(folder, "signer", pair);
    // The salt length travels as a single byte, and as a char that may be signed it must not pass
    // 127. Steps of 10 from 0 leave room for 13 hashes, the last with 120. Such a salt still fits
    // a 2048-bit key: 64 bytes of digest + 120 + 2 is below 256.
    char saltLength = 0;
    for (const auto& entry : kHashIdentifiers) {
        // Only the message hash changes while the mask hash stays SHA256, so code that mixed up
        // the two would disagree with openssl on the other hashes.
        const PssParameters parameters(entry.first, "SHA256", {saltLength});
        expectAgreement(folder,
                        hashOption(entry.first) +
                            " -sigopt rsa_padding_mode:pss -sigopt rsa_mgf1_md:sha256 -sigopt rsa_pss_saltlen:" +
                            std::to_string(saltLength),
                        Utility::signData_RSASSAPSS(pair.getPrivateKey(), parameters, viewOf(kMessage), nullptr),
                        [&](auto data, auto signature) {
                            return Utility::verifyData_RSASSAPSS(pair.getPublicKey(), parameters, data, signature,
                                                                 nullptr);
                        });
        saltLength += 10;
    }
}

TEST(SignatureOperations, PssHoldsASignatureToItsParameters) {
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_RSA(1024, nullptr);
    const PssParameters used("SHA256", "SHA256", fromHex("20"));
    const ZOVBuffer signature = Utility::signData_RSASSAPSS(pair.getPrivateKey(), used, viewOf(kMessage), nullptr);
    // A refusal may come as false or as a ZOVKRYException, and both count as false here. Other
    // exceptions still escape and fail the test.
    const auto verifies = [&](const PssParameters& parameters) {
        try {
            return Utility::verifyData_RSASSAPSS(pair.getPublicKey(), parameters, viewOf(kMessage), signature.get(),
                                                 nullptr);
        } catch (const ZOVKRYException&) {
            return false;
        }
    };
    // The control case: without it, the refusals below could come from a signature that never
    // verifies.
    EXPECT_TRUE(verifies(used));
    EXPECT_FALSE(verifies({"SHA384", "SHA256", fromHex("20")}));
    EXPECT_FALSE(verifies({"SHA256", "SHA1", fromHex("20")}));
    // Cut to an int, the last three would mean the right length, or that any will do.
    for (const char* length : {"1F", "FE", "00FFFFFFFE", "0100000020"}) {
        EXPECT_FALSE(verifies({"SHA256", "SHA256", fromHex(length)})) << length;
    }
}

/// `verify(vector)` must give the verdict of each case.
template <class Verify>
void expectNistVerdicts(const std::string& file, Verify verify) {
    for (const VectorCase& vector : readVectorFile("asymmetric/" + file, "Result")) {
        SCOPED_TRACE(vector.place);
        // Only the first letter counts, so a reason written after the verdict does no harm. A case
        // that should fail must return false, since an exception is not caught here.
        EXPECT_EQ(verify(vector), vector.text("Result").starts_with('P'));
    }
}

ZOVKRYKey rsaKeyOf(const VectorCase& vector) {
    const std::string numbers = tlv(0x30, unsignedInteger(vector.bytes("n")) + unsignedInteger(vector.bytes("e")));
    return publicKey(ALGORITHM_RSA, publicKeyInfo(fromHex("0609 2A864886F70D010101 0500"), numbers));
}

/// For the files whose headings end in a hash, as "SHA-256", and whose signatures are R and S.
bool verifyPair(const ZOVKRYKey& key, const VectorCase& vector) {
    // The last dash is the one before the hash size, even when a curve name with its own dash
    // comes first: "P-256,SHA-384" gives "384" and so "SHA384". Without any dash the whole heading
    // is appended, and schemeOf throws.
    const Scheme& scheme = schemeOf(key.getAlgorithm(), "SHA" + vector.heading.substr(vector.heading.rfind('-') + 1));
    // The vectors give R and S as bare numbers, while the library takes them as a DER sequence of
    // two integers.
    const std::string signature = tlv(0x30, unsignedInteger(vector.bytes("R")) + unsignedInteger(vector.bytes("S")));
    return scheme.verify(key, viewOf(vector.bytes("Msg")), viewOf(signature), nullptr);
}

TEST(SignatureOperations, RsaGivesNistsVerdicts) {
    expectNistVerdicts("RSA/FIPS_186-2/SigVer15_186-3.rsp", [](const VectorCase& vector) {
        return schemeOf(ALGORITHM_RSA, vector.text("SHAAlg"))
            .verify(rsaKeyOf(vector), viewOf(vector.bytes("Msg")), viewOf(vector.bytes("S")), nullptr);
    });
}

TEST(SignatureOperations, PssGivesNistsVerdicts) {
    expectNistVerdicts("RSA/FIPS_186-2/SigVerPSS_186-3.rsp", [](const VectorCase& vector) {
        const std::string& hash = vector.text("SHAAlg");
        // The file writes "00" for an absent salt. Taken as bytes it would count as a salt of
        // length 1, so it is mapped to 0 first.
        const size_t saltLength = vector.text("SaltVal") == "00" ? 0 : vector.bytes("SaltVal").size();
        return Utility::verifyData_RSASSAPSS(rsaKeyOf(vector),
                                             PssParameters(hash, hash, {static_cast<char>(saltLength)}),
                                             viewOf(vector.bytes("Msg")), viewOf(vector.bytes("S")), nullptr);
    });
}

TEST(SignatureOperations, DsaGivesNistsVerdicts) {
    expectNistVerdicts("DSA/FIPS_186-3/SigVer.rsp", [](const VectorCase& vector) {
        const auto integer = [&](const char* name) { return unsignedInteger(vector.bytes(name)); };
        // DSA keeps its domain parameters P, Q and G in the algorithm identifier, and the key
        // proper is the single integer Y.
        const std::string algorithm =
            fromHex("0607 2A8648CE380401") + tlv(0x30, integer("P") + integer("Q") + integer("G"));
        return verifyPair(publicKey(ALGORITHM_DSA, publicKeyInfo(algorithm, integer("Y"))), vector);
    });
}

TEST(SignatureOperations, EcdsaGivesNistsVerdicts) {
    const std::map<std::string, std::string> curves = {
        {"P-192", "2A8648CE3D030101"}, {"P-224", "2B81040021"}, {"P-256", "2A8648CE3D030107"}, {"P-384", "2B81040022"},
        {"P-521", "2B81040023"},       {"K-163", "2B81040001"}, {"K-233", "2B8104001A"},       {"K-283", "2B81040010"},
        {"K-409", "2B81040024"},       {"K-571", "2B81040026"}, {"B-163", "2B8104000F"},       {"B-233", "2B8104001B"},
        {"B-283", "2B81040011"},       {"B-409", "2B81040025"}, {"B-571", "2B81040027"}};
    expectNistVerdicts("ECDSA/FIPS_186-3/SigVer.rsp", [&](const VectorCase& vector) {
        // Each curve name in the table has five characters, so the start of the heading is the key
        // to the map. An unlisted curve makes at() throw.
        const std::string curve = vector.heading.substr(0, 5);
        // Rounds the field size up to whole bytes: P-521 gives 528 / 8 = 66, and K-163 gives 170 /
        // 8 = 21.
        const size_t length = (std::stoul(curve.substr(2)) + 7) / 8;
        const auto coordinate = [&](const char* name) {
            // Pads on the left with zeros to the full field width. The subtraction is unsigned, so
            // a coordinate must not be longer than the field.
            return std::string(length - vector.bytes(name).size(), '\0') + vector.bytes(name);
        };
        const std::string algorithm = fromHex("0607 2A8648CE3D0201") + tlv(0x06, fromHex(curves.at(curve)));
        // The byte 04 marks an uncompressed point. X and Y follow without a separator and are told
        // apart by their equal width, which is why a short coordinate has to be padded.
        return verifyPair(
            publicKey(ALGORITHM_EC, publicKeyInfo(algorithm, "\x04" + coordinate("Qx") + coordinate("Qy"))), vector);
    });
}

TEST(SignatureOperations, AKeyOfAnotherKindIsRefused) {
    const ZOVKRYKeyPair pair = Utility::generateKeyPair_ECDSA(256, nullptr);
    const ZOVASNCBuffer data = viewOf(kMessage);
    const ZOVBuffer signature = Utility::signData_ECDSAWithSHA256(pair.getPrivateKey(), data, nullptr);
    EXPECT_THROW(Utility::signData_ECDSAWithSHA256(pair.getPublicKey(), data, nullptr), ZOVKRYException);
    EXPECT_THROW(Utility::signData_SHA256WithRSA(pair.getPrivateKey(), data, nullptr), ZOVKRYException);
    // A key of the wrong kind throws, unlike a wrong signature, which merely gives false.
    EXPECT_THROW(Utility::verifyData_SHA256WithDSA(pair.getPublicKey(), data, signature.get(), nullptr),
                 ZOVKRYException);
}

/// Its signature is its algorithm's name followed by the data.
struct LabelSignature : ZOVKRYSignatureAlgorithm {
    explicit LabelSignature(std::string_view label) : label(label) {}
    ZOVBuffer signData(const ZOVASNCBuffer& data) override { return bufferOf(label + bytesOf(data)); }
    void signDataInit() override {}
    void signDataUpdate(const ZOVASNCBuffer&) override {}
    // The streaming steps yield nothing useful, so a one-shot call that went through them in place
    // of signData would miss the expected label.
    ZOVBuffer signDataFinal() override { return {}; }
    std::string label;
};

struct LabelVerification : ZOVKRYVerificationAlgorithm {
    explicit LabelVerification(std::string_view label) : label(label) {}
    bool verifyData(const ZOVASNCBuffer& data, const ZOVASNCBuffer& signature) override {
        return bytesOf(signature) == label + bytesOf(data);
    }
    void verifyDataInit() override {}
    void verifyDataUpdate(const ZOVASNCBuffer&) override {}
    bool verifyDataFinal(const ZOVASNCBuffer&) override { return false; }
    std::string label;
};

ZOVKRYAlgorithm* allSignatures(std::string_view maker) {
    // Drops a prefix of five characters and everything from the last underscore on. It has to be
    // the last one because SHA3_256WithRSA has an underscore of its own.
    const std::string_view label = maker.substr(5, maker.rfind('_') - 5);
    if (maker.ends_with("_SignatureAlgorithm")) return new LabelSignature(label);
    return new LabelVerification(label);
}

// MD2 and Dilithium have no other provider.
TEST(SignatureOperations, EachReachesItsOwnMaker) {
    const TestProvider provider("all", allSignatures);
    for (const Scheme& scheme : kSchemes) {
        // An empty key will do, as the label algorithms never look at one.
        const std::string signature = bytesOf(scheme.sign({}, viewOf(kMessage), &provider));
        EXPECT_EQ(signature, scheme.maker + kMessage);
        EXPECT_TRUE(scheme.verify({}, viewOf(kMessage), viewOf(signature), &provider)) << scheme.name;
        EXPECT_FALSE(scheme.verify({}, viewOf("other"), viewOf(signature), &provider)) << scheme.name;
    }
}

TEST(SignatureOperations, OnlySomeRefusalsNameTheOperation) {
    const TestProvider none("none");
    const ZOVASNCBuffer data = viewOf(kMessage);
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        // These rules record which functions put their name in the error. Verification does so for
        // SHA3 and Dilithium. Signing does so for all rows but RSA with MD2, MD5, SHA1, SHA224,
        // SHA256 and SHA384.
        const bool verifyNamed = scheme.hash.starts_with("SHA3_") || scheme.algorithm == ALGORITHM_DILITHIUM;
        const bool signNamed = verifyNamed || scheme.algorithm != ALGORITHM_RSA || scheme.hash == "SHA512";
        EXPECT_ZOV_THROW(scheme.sign({}, data, &none), ZOVKRYException, kNotSupported,
                         signNamed ? "signData_" + scheme.name : "");
        EXPECT_ZOV_THROW(scheme.verify({}, data, data, &none), ZOVKRYException, kNotSupported,
                         verifyNamed ? "verifyData_" + scheme.name : "");
    }

    const ZOVASNAny parameters;
    EXPECT_ZOV_THROW(Utility::signData_RSASSAPSS({}, parameters, data, &none), ZOVKRYException, kNotSupported,
                     "signData_RSASSAPSS");
    EXPECT_ZOV_THROW(Utility::verifyData_RSASSAPSS(ZOVKRYKey(), parameters, data, data, &none), ZOVKRYException,
                     kNotSupported, "verifyData_RSASSAPSS");
    // Empties the record of earlier requests, so that the check at the end sees only what the null
    // key caused: it is refused before the provider is asked for anything.
    none.takeRequests();
    EXPECT_ZOV_THROW(Utility::verifyData_RSASSAPSS(nullptr, parameters, data, data, &none), ZOVKRYException,
                     kNotSupported, "verifyData_RSASSAPSS public key not set");
    EXPECT_EQ(none.takeRequests(), Texts());
}

TEST(SignatureOperations, EcdsaWithoutAHashTriesEachInTurn) {
    TestProvider provider("all", allSignatures);
    const auto verifies = [&](const std::string& hash) {
        // The label in the signature fits just one hash, so the search can succeed only when it
        // reaches that one.
        return Utility::verifyData_ECDSA({}, viewOf(kMessage), viewOf("ECDSAWith" + hash + kMessage), &provider);
    };
    size_t tries = 0;
    // The order of this list is what is being tested. SHA1 must be found with one request and
    // SHA3_512 with nine, so moving a name breaks the count.
    for (const char* hash :
         {"SHA1", "SHA256", "SHA384", "SHA512", "SHA224", "SHA3_224", "SHA3_256", "SHA3_384", "SHA3_512"}) {
        EXPECT_TRUE(verifies(hash));
        EXPECT_EQ(provider.takeRequests().size(), ++tries) << hash;
    }
    EXPECT_FALSE(verifies("MD5"));

    provider.answer = [](std::string_view maker) {
        return maker.find("SHA3_224") == maker.npos ? allSignatures(maker) : nullptr;
    };
    // SHA3_224 is sixth in the order and SHA3_512 ninth. A hash the provider lacks ends the search
    // with an error, so the later match is never reached.
    EXPECT_ZOV_THROW(verifies("SHA3_512"), ZOVKRYException, kNotSupported, "verifyData_ECDSAWithSHA3_224");
}

}  // namespace
