// The one-shot digests, and through them the frame of all one-shot operations.
#include "provider_libraries.h"
#include "support/expect.h"
#include "support/own_process.h"
#include "support/trace.h"

#include <zov/crypto/zovduvidedakryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/x509/algorithmid.h>

using namespace zovtest;

namespace {

using Factory = ZOVKRYAlgorithmFactory;
using Utility = ZOVKRYUtility;
using Digest = std::unique_ptr<ZOVKRYDigestAlgorithm>;

constexpr int kNotSupported = ZOVKRY_ERR_ALGORITHM_NOT_SUPPORTED;

// One row for each hash. The two pointers take different overloads of one function: without a key,
// and with the key in front of the data.
struct Hash {
    std::string name;
    ZOVASNOID::Type type;
    ZOVBuffer (*plain)(const ZOVASNCBuffer&, const Factory*);
    ZOVBuffer (*keyed)(const ZOVASNCBuffer&, const ZOVASNCBuffer&, const Factory*);
};

// The macro writes digestData_##H twice, and the type of the member being initialised selects the
// overload. The stringised name also forms the maker names that the tests expect.
std::vector<Hash> hashes() {
#define HASH(H) \
    Hash { #H, ZOVASNOID::H##DigestAlgorithm, Utility::digestData_##H, Utility::digestData_##H }
    return {HASH(MD2),    HASH(MD5),      HASH(SHA1),     HASH(SHA224),   HASH(SHA256),  HASH(SHA384),
            HASH(SHA512), HASH(SHA3_224), HASH(SHA3_256), HASH(SHA3_384), HASH(SHA3_512)};
}

/// The digest operations' records since the last time: ">name" for an entry, "<name" for an exit.
Texts takeDigestCalls(TraceCapture& trace) {
    Texts calls;
    // Empties the capture while reading it, so each call reports only what came after the last
    // one. Records of other functions are skipped, since a load or an attachment may trace as
    // well.
    for (const TraceRecord& record : std::exchange(trace.records, {})) {
        if (record.text.starts_with("digest"))
            calls.push_back((record.event == ZOVTrace::ENTRY ? ">" : "<") + record.text);
    }
    return calls;
}

TEST(DigestOperations, EachReachesItsOwnMaker) {
    // The digests from allDigests return the name of their maker around the data, so the result
    // tells which maker was reached.
    const TestProvider provider("all", allDigests);
    const ZOVASNCBuffer key = viewOf("key"), data = viewOf("data");
    for (const Hash& hash : hashes()) {
        const std::string plain = "make_" + hash.name + "_DigestAlgorithm(data)";
        const std::string keyed = "make_" + hash.name + "_KeyedDigestAlgorithm(data)";
        EXPECT_EQ(bytesOf(hash.plain(data, &provider)), plain);
        EXPECT_EQ(bytesOf(hash.keyed(key, data, &provider)), keyed);
        // MD2 is reached by its own function only; the operations that take an identifier refuse
        // it.
        if (hash.name == "MD2") continue;
        EXPECT_EQ(bytesOf(Utility::digestData(hash.type, data, &provider)), plain);
        // The caller owns what keyedDigestAlg returns, hence the Digest around it.
        EXPECT_EQ(bytesOf(Digest(Utility::keyedDigestAlg(hash.type, key, &provider))->digestData(data)), keyed);
    }
    // The one-shot operations must have deleted the objects that they made inside.
    EXPECT_EQ(LabelDigest::alive, 0);
}

TEST(DigestOperations, KeyComesFirst) {
    const ZOVDuvidedaKRYKRYAlgorithmFactory builtIn;
    // Key and data have the same type, so swapping them would compile. A published vector on the
    // real provider shows the order, for the one-shot call and for the object.
    const ZOVASNCBuffer key = viewOf("Jefe"), data = viewOf("what do ya want for nothing?");
    const std::string mac =
        fromHex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");  // RFC 4231, 4.3
    EXPECT_EQ(bytesOf(Utility::digestData_SHA256(key, data, &builtIn)), mac);
    EXPECT_EQ(
        bytesOf(Digest(Utility::keyedDigestAlg(ZOVASNOID::SHA256DigestAlgorithm, key, &builtIn))->digestData(data)),
        mac);
}

TEST(DigestOperations, RefuseWhatTheFactoryLacks) {
    const TestProvider provider("none");
    const ZOVASNCBuffer data = viewOf("data");
    for (const Hash& hash : hashes()) {
        // The SHA3 functions name themselves in the message, with a key or without, and the older
        // ones leave it empty. The check by identifier expects it empty for all.
        const std::string message = hash.name.starts_with("SHA3_") ? "digestData_" + hash.name : "";
        EXPECT_ZOV_THROW(hash.plain(data, &provider), ZOVKRYException, kNotSupported, message);
        EXPECT_ZOV_THROW(hash.keyed(data, data, &provider), ZOVKRYException, kNotSupported, message);
        EXPECT_ZOV_THROW(Utility::digestAlg(hash.type, &provider), ZOVKRYException, kNotSupported, "");
    }
}

TEST(DigestOperations, AcceptOnlyTheIdentifiersOfHashes) {
    const TestProvider provider("all", allDigests);
    const ZOVASNCBuffer data = viewOf("data");
    ZOVASNAlgorithmID identifier;
    // Still without an algorithm, as it was constructed.
    EXPECT_ZOV_THROW(Utility::digestAlg(identifier, &provider), ZOVKRYException, kNotSupported);
    // The provider could make an MD2 digest, so the refusal comes from the identifier. The others
    // name an HMAC, a hash that is not in the table above, and a signature.
    for (const auto type : {ZOVASNOID::MD2DigestAlgorithm, ZOVASNOID::HMACWithSHA256DigestAlgorithm,
                            ZOVASNOID::SHA512_256DigestAlgorithm, ZOVASNOID::SHA256WithRSASignature}) {
        ASSERT_TRUE(ZOVASNOID::type2oid(identifier.algorithm, type));
        EXPECT_ZOV_THROW(Utility::digestData(identifier, data, &provider), ZOVKRYException, kNotSupported, "");
        EXPECT_ZOV_THROW(Utility::keyedDigestAlg(type, data, &provider), ZOVKRYException, kNotSupported, "");
    }
    // The same object with a supported hash goes through, so what was refused before was its
    // content.
    ASSERT_TRUE(ZOVASNOID::type2oid(identifier.algorithm, ZOVASNOID::SHA384DigestAlgorithm));
    EXPECT_EQ(bytesOf(Utility::digestData(identifier, data, &provider)), "make_SHA384_DigestAlgorithm(data)");
    EXPECT_EQ(bytesOf(Digest(Utility::digestAlg(identifier, &provider))->digestData(data)),
              "make_SHA384_DigestAlgorithm(data)");
}

TEST(OneShotFrame, FailingObjectIsDeletedAndItsExceptionPassesOn) {
    // Throws a class derived from ZOVKRYException. It has to arrive as that class with its text
    // intact, which a catch and rethrow by the base class would lose.
    struct Failing : LabelDigest {
        using LabelDigest::LabelDigest;
        ZOVBuffer digestData(const ZOVASNCBuffer&) override {
            throw ZOVNEBException("test", 1, ZOVKRY_ERR_DIGEST_FAILED, "engine", -12, " (detail)");
        }
    };
    const TestProvider provider("failing", [](std::string_view maker) { return new Failing(maker); });
    TraceCapture trace(ZOVTrace::KRY, ZOVTrace::ENTRY | ZOVTrace::EXIT);
    EXPECT_ZOV_THROW(Utility::digestData_MD5(viewOf("x"), &provider), ZOVNEBException, ZOVKRY_ERR_DIGEST_FAILED,
                     "engine: error -12 (detail)");
    // The exit record is there although the function was left by an exception.
    EXPECT_EQ(takeDigestCalls(trace), (Texts{">digestData_MD5", "<digestData_MD5"}));
    EXPECT_EQ(LabelDigest::alive, 0);
}

TEST(OneShotFrame, NullFactoryMeansTheDefault) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    TraceCapture trace(ZOVTrace::KRY, ZOVTrace::ENTRY | ZOVTrace::EXIT);

    // The built-in provider does not stand in for a missing default.
    libraries.nebServes = libraries.softwareServes = false;
    EXPECT_ZOV_THROW(Utility::digestData_SHA256(viewOf("x"), nullptr), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_IMPL_LIBRARY);
    // Without a default there is only the outer pair: the lookup failed before the operation was
    // entered a second time.
    EXPECT_EQ(takeDigestCalls(trace), (Texts{">digestData_SHA256", "<digestData_SHA256"}));

    libraries.nebServes = true;
    EXPECT_EQ(bytesOf(Utility::digestData_SHA1(viewOf("x"), nullptr)), "make_SHA1_DigestAlgorithm(x)");
    // With a null factory the operation finds the default and runs again with it, which gives the
    // nested pair. Selecting by identifier nests digestAlg instead.
    EXPECT_EQ(takeDigestCalls(trace),
              (Texts{">digestData_SHA1", ">digestData_SHA1", "<digestData_SHA1", "<digestData_SHA1"}));
    Utility::digestData(ZOVASNOID::SHA1DigestAlgorithm, viewOf("x"), nullptr);
    EXPECT_EQ(takeDigestCalls(trace), (Texts{">digestData", ">digestAlg", "<digestAlg", "<digestData"}));
}

TEST(DigestAlgorithm, IteratesItsOwnDigest) {
    LabelDigest digest("h");
    // Zero rounds return the input itself; three rounds feed each result into the next.
    EXPECT_EQ(bytesOf(digest.digestDataIterated(viewOf("x"), 0)), "x");
    EXPECT_EQ(bytesOf(digest.digestDataIterated(viewOf("x"), 3)), "h(h(h(x)))");
}

}  // namespace
