// The composite factory: which providers it attaches, which of them it asks, and the process's defaults.
#include "provider_libraries.h"
#include "support/expect.h"
#include "support/own_process.h"
#include "support/trace.h"

#include <zov/crypto/zovkrykey.h>
#include <zov/crypto/zovkryutility.h>

#include <bit>
#include <stdexcept>

using namespace zovtest;

namespace {

using Composite = ZOVKRYCompositeAlgorithmFactory;
using Info = ZOVKRYAttachInfo;

// The library's own provider is not a TestProvider, so the attach tests recognise it by this
// instance name.
constexpr char kBuiltIn[] = "ZOVDuvidedaKRYKRYAlgorithmFactory";

// The composite owns the provider from here on; the reference stays good only as long as the
// composite does. The cast relies on attachImpl returning the very object it was handed. With the
// default, empty answer a provider logs each request but makes nothing, so the composite has to
// look further.
TestProvider& attach(Composite& composite, const std::string& name, TestProvider::Answer answer = {}) {
    return static_cast<TestProvider&>(*composite.attachImpl(std::make_unique<TestProvider>(name, std::move(answer))));
}

// Takes over the object that a maker returned and deletes it at once, so a check can ask whether
// anything was made without leaking it. Null gives false.
bool made(ZOVKRYAlgorithm* object) { return std::unique_ptr<ZOVKRYAlgorithm>(object) != nullptr; }

// An answer that fails with the library's own exception type, which sends the composite on to the
// next provider.
ZOVKRYAlgorithm* refuse(std::string_view) { throw ZOVKRYException("test", 1, ZOVKRY_ERR_INVALID_KEY); }

// The first two flags move together: true asks for the FIPS-only mode, which changes the default
// of the whole process, and false gives a plain description with everything else off, zero or
// null.
Info::NEB nebDescription(bool onlyFips) {
    return {onlyFips, onlyFips, false, 0, 0, 0, false, nullptr, nullptr, false, false};
}

TEST(CompositeDispatch, RemembersWhoServedAndAsksThatProviderFirst) {
    Composite composite;
    TestProvider& a = attach(composite, "a");
    TestProvider& b = attach(composite, "b", allDigests);

    EXPECT_TRUE(made(composite.make_SHA1_DigestAlgorithm()));
    // The search runs in the order of attachment: a is asked first and makes nothing, then b
    // serves and is remembered.
    EXPECT_EQ(a.takeRequests(), Texts{"make_SHA1_DigestAlgorithm"});
    EXPECT_EQ(composite.getLastImplHandler(Composite::AFMID_DIGEST_SHA1), &b);

    // From here a could serve as well, but SHA1 goes straight to the remembered b and a sees no
    // request.
    a.answer = allDigests;
    EXPECT_TRUE(made(composite.make_SHA1_DigestAlgorithm()));
    EXPECT_EQ(a.takeRequests(), Texts{});
    // The memory is kept for each operation by itself. Nobody has served MD5 yet, so this search
    // starts at the front and finds a.
    EXPECT_TRUE(made(composite.make_MD5_DigestAlgorithm()));
    EXPECT_EQ(composite.getLastImplHandler(Composite::AFMID_DIGEST_MD5), &a);

    // When the remembered provider makes nothing, the whole vector is searched again and the
    // memory moves to the one that served.
    b.answer = {};
    EXPECT_TRUE(made(composite.make_SHA1_DigestAlgorithm()));
    EXPECT_EQ(composite.getLastImplHandler(Composite::AFMID_DIGEST_SHA1), &a);
}

TEST(CompositeDispatch, MovesOnAfterTheLibrarysExceptionsOnly) {
    Composite composite;
    TestProvider& a = attach(composite, "a", refuse);
    TestProvider& b = attach(composite, "b", allDigests);
    EXPECT_TRUE(made(composite.make_SHA1_DigestAlgorithm()));

    // The remembered b is asked first and throws, then the vector is searched from the front: a
    // makes nothing, and b is asked again and throws again. That gives the two trace texts below,
    // in this order.
    a.answer = {};
    b.answer = refuse;
    const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::EXCEPTION);
    EXPECT_FALSE(made(composite.make_SHA1_DigestAlgorithm()));
    EXPECT_EQ(trace.texts(), (Texts{"cached factory failing. Moving on to re-search factory vector",
                                    "selected factory failing. Moving to next in vector"}));
    // A search in which nobody serves leaves the memory as it was.
    EXPECT_EQ(composite.getLastImplHandler(Composite::AFMID_DIGEST_SHA1), &b);

    a.answer = [](std::string_view) -> ZOVKRYAlgorithm* { throw std::runtime_error("foreign"); };
    // Drops b's earlier SHA1 requests from its log, so that the empty list below proves that the
    // foreign exception ended the search before b was reached.
    b.takeRequests();
    EXPECT_THROW(composite.make_MD5_DigestAlgorithm(), std::runtime_error);
    EXPECT_EQ(b.takeRequests(), Texts{});
}

// A token is told by the provider's name. It is passed over for the ECDHE key pair but still asked
// for the ECDSA one, while the other provider gets both requests. Neither makes anything, so there
// is no result to delete.
TEST(CompositeDispatch, NeverAsksATokenForAnEphemeralKey) {
    Composite composite;
    TestProvider& token = attach(composite, "PKCS11KRYAlgorithmFactory");
    TestProvider& software = attach(composite, "software");

    composite.make_ECDHE_PublicKeyGenAlgorithm(256);
    composite.make_ECDSA_PublicKeyGenAlgorithm(256);
    EXPECT_EQ(token.takeRequests(), Texts{"make_ECDSA_PublicKeyGenAlgorithm"});
    EXPECT_EQ(software.takeRequests().size(), 2U);
}

TEST(CompositeDispatch, KeepsWeakTripleDesKeysFromProvidersWhenAskedTo) {
    // The flag is set in a derived class, and the copy below is a plain Composite, so the last
    // check holds only if copying carries the flag along.
    struct Validating : Composite {
        Validating() { tdeaKeyValidation = true; }
    };
    // Encryption and decryption have separate makers, so both are tried, and one request that gets
    // through is enough for true. Providers from an earlier call stay attached to the same
    // composite, but only the log of the new one counts.
    const auto providerIsAsked = [](Composite& composite, const std::string& lastThird) {
        const TestProvider& provider = attach(composite, "a");
        const ZOVKRYKey key(ZOVKRYKey::TYPE_SECRET, ZOVKRYKey::ALGORITHM_DES3KEY, ZOVKRYKey::FORMAT_CLEAR_BUFFER,
                            viewOf(fromHex("0123456789abcdef 23456789abcdef01" + lastThird)));
        composite.make_DES3KEYEDECBCIV8_EncryptionAlgorithm(key, viewOf("8 bytes."), true);
        composite.make_DES3KEYEDECBCIV8_DecryptionAlgorithm(key, viewOf("8 bytes."), true, nullptr);
        return !provider.takeRequests().empty();
    };
    Composite plain;
    Validating validating;
    Composite copy(validating);
    // 0101010101010101 is one of the weak keys of DES. As the last third of a key it is let
    // through without validation and held back with it.
    EXPECT_TRUE(providerIsAsked(plain, "0101010101010101"));
    EXPECT_TRUE(providerIsAsked(validating, "456789abcdef0123"));
    EXPECT_FALSE(providerIsAsked(validating, "0101010101010101"));
    EXPECT_FALSE(providerIsAsked(copy, "0101010101010101"));
}

TEST(CompositeDispatch, NamesTheOperationsAndWhoServedThem) {
    Composite composite;
    const std::pair<int, std::string_view> names[] = {{1, "AFMID_RANDOMDATAGEN_DEFAULT"},
                                                      {26, "AFMID_DIGEST_SHA1"},
                                                      {69, "AFMID_SIGNATURE_RSASSAPSS"},
                                                      {117, "AFMID_ENCRYPTION_CHACHA20POLY1305"},
                                                      {134, "AFMID_DECODE_BASE64"}};
    for (const auto& [id, name] : names) EXPECT_EQ(composite.getAlgorithmFactoryMethodIDString(id).view(), name);
    // These numbers lie below, between and above the named operations. Both lookups have to answer
    // for them instead of reading past a table.
    for (const int id : {-5, 0, 2, 8, 15, 22, 46, 119, 130, 135, 145, 146}) {
        EXPECT_EQ(composite.getAlgorithmFactoryMethodIDString(id), "Unknown Method") << id;
        EXPECT_EQ(composite.getLastImplHandler(static_cast<Composite::AlgorithmFactoryMethodID>(id)), nullptr);
    }

    attach(composite, "a", allDigests);
    EXPECT_TRUE(made(composite.make_SHA1_DigestAlgorithm()));
    // The map is not empty beforehand: the entry that names no operation must survive, and the
    // stale one must be overwritten. The size of 127 is therefore 126 operations and "other".
    std::map<ZOVString, ZOVString> handlers{{"other", "kept"}, {"AFMID_DIGEST_MD5", "stale"}};
    composite.getLastImplHandlerMap(handlers);
    EXPECT_EQ(handlers.size(), 127U);
    EXPECT_EQ(handlers["AFMID_DIGEST_SHA1"], "a");
    EXPECT_EQ(handlers["AFMID_DIGEST_MD5"], "Unused");
}

// Providers are built separately and find a maker by its slot, which the Itanium ABI keeps in a member pointer.
TEST(AlgorithmFactory, KeepsTheOrderOfItsVirtualOperations) {
    using Factory = ZOVKRYAlgorithmFactory;
    // On x86-64 the first word of such a pointer is the byte offset into the vtable plus one, and
    // the division drops the one: slot 2 is stored as 2 * 8 + 1 = 17, and 17 / 8 = 2.
    const auto position = [](auto member) { return std::bit_cast<std::array<size_t, 2>>(member)[0] / sizeof(void*); };
    // The samples are spread over the table, so a virtual function added or removed between two of
    // them shifts the later ones and fails here.
    EXPECT_EQ(position(&Factory::duplicate), 2U);
    EXPECT_EQ(position(&Factory::make_KemAlgorithm), 16U);
    EXPECT_EQ(position(&Factory::make_PBKDF2_SecretKeyGenAlgorithm), 38U);
    EXPECT_EQ(position(&Factory::make_SHA224_DigestAlgorithm), 46U);
    EXPECT_EQ(position(&Factory::make_MD2WithRSA_VerificationAlgorithm), 94U);
    EXPECT_EQ(position(&Factory::make_RSASSAPSS_SignatureAlgorithm), 123U);
    EXPECT_EQ(position(&Factory::make_AESCCM_DecryptionAlgorithm), 145U);
    EXPECT_EQ(position(&Factory::getInstanceName), 152U);
}

TEST(Composite, CopyHasItsOwnProvidersAndTheSameChoices) {
    auto original = std::make_unique<Composite>();
    TestProvider& a = attach(*original, "a");
    attach(*original, "b", allDigests);
    EXPECT_TRUE(made(original->make_SHA1_DigestAlgorithm()));
    // Now a could serve everything. Only a remembered choice that came over with the copy explains
    // why SHA1 still goes to b below, while MD5, which was not asked for before, goes to a.
    a.answer = allDigests;

    // The copy brings two providers and the original takes two with it, so the number stays the
    // same only if the copy holds its own.
    const int before = TestProvider::alive;
    const std::unique_ptr<Composite> copy(original->duplicate());
    original.reset();
    EXPECT_EQ(TestProvider::alive, before);
    EXPECT_TRUE(made(copy->make_SHA1_DigestAlgorithm()));
    EXPECT_TRUE(made(copy->make_MD5_DigestAlgorithm()));
    // Compared by name, since the providers in the copy are new objects.
    EXPECT_EQ(nameOf(copy->getLastImplHandler(Composite::AFMID_DIGEST_SHA1)), "b");
    EXPECT_EQ(nameOf(copy->getLastImplHandler(Composite::AFMID_DIGEST_MD5)), "a");
}

TEST(Composite, RefusesNullProvidersAndWildMethodIDs) {
    EXPECT_ZOV_THROW(Composite().attachImpl(nullptr), ZOVKRYException, ZOV_ERR_INVALID_ARGUMENT);

    ZOVKRYCompositeAlgorithmFactoryAttributes attributes;
    EXPECT_ZOV_THROW(attributes.append(nullptr), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY, "");
    const ZOVKRYAlgorithmFactory* const own = attributes.append(std::make_unique<TestProvider>("own"));
    const TestProvider stranger("stranger");
    // Numbers just outside the range of operations and far outside it. They must be dropped
    // without an exception and without making the stranger a known provider.
    for (const int id : {-2, -1, 146, 1 << 30}) {
        attributes.setLastImplHandler(static_cast<Composite::AlgorithmFactoryMethodID>(id), &stranger);
    }
    EXPECT_TRUE(attributes.isAlgorithmFactoryValid(own));
    // Null counts as valid, while a provider that was not appended does not.
    EXPECT_TRUE(attributes.isAlgorithmFactoryValid(nullptr));
    EXPECT_FALSE(attributes.isAlgorithmFactoryValid(&stranger));
}

TEST(CompositeAttach, SoftwareChainTakesTheBestProviderThatServes) {
    ZOV_TEST_IN_OWN_PROCESS();
    // The last row asks neb twice, once before software and once more after software has served. A
    // provider found behind the primary is attached too, which is why the first row ends with two.
    const struct {
        bool fips, neb;
        Texts asked;
        // Counts live TestProvider objects only, so the built-in provider behind them is not
        // included.
        int attached;
        const char* primary;
    } cases[] = {
        {true, true, {"fips", "neb"}, 2, "fips"},
        {true, false, {"fips", "neb"}, 1, "fips"},
        {false, true, {"fips", "neb"}, 1, "neb"},
        {false, false, {"fips", "neb", "software", "neb"}, 1, "software"},
    };
    TestLibraries libraries;
    // The attached providers make nothing, so the SHA256 request at the end of each round has to
    // fall through to the built-in one.
    libraries.answer = {};
    Texts asked;
    libraries.onEntry = [&](const std::string& name, const Info::OBJECT* description) {
        asked.push_back(name);
        if (const auto* const neb = dynamic_cast<const Info::NEB*>(description)) {
            // The 2 and the 7 of the SOFTWARE description must arrive here, while the other
            // settings stay off although that description is built with a 9 and further true
            // flags.
            EXPECT_TRUE(neb->isNonBlinding() && neb->getPrngSelection() == 2 && neb->getTrngSelection() == 7);
            EXPECT_FALSE(neb->inOnlyFIPSMode() || neb->getNumRNGSelection() != 0 || neb->isAESNIDisabled());
        } else {
            EXPECT_TRUE(dynamic_cast<const Info::BSAFE&>(*description).isNonBlinding());
        }
    };
    for (const auto& state : cases) {
        libraries.fipsServes = state.fips;
        libraries.nebServes = state.neb;
        // A new composite for each row: the previous one has taken its providers with it, so the
        // count starts from zero.
        Composite composite;
        EXPECT_EQ(nameOf(composite.attachImpl(Info::SOFTWARE(true, 2, 7, 9, true, true, true))), state.primary);
        EXPECT_EQ(std::exchange(asked, {}), state.asked);
        EXPECT_EQ(TestProvider::alive, state.attached);
        EXPECT_TRUE(made(composite.make_SHA256_DigestAlgorithm()));
        EXPECT_EQ(nameOf(composite.getLastImplHandler(Composite::AFMID_DIGEST_SHA256)), kBuiltIn);
    }
}

TEST(CompositeAttach, FirstMakerAttachesTheChainAndTriesAgainAfterAFailure) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    libraries.fipsServes = libraries.nebServes = libraries.softwareServes = false;
    // Nothing is attached yet. The first maker call does that, even through a const object.
    const Composite composite;
    EXPECT_ZOV_THROW(composite.make_SHA256_DigestAlgorithm(), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY, "");
    EXPECT_ZOV_THROW(Composite::getDefaultCompositeImpl(), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY);

    // The failure above must not stick: the same composite tries the libraries again and now gets
    // one.
    libraries.softwareServes = true;
    EXPECT_TRUE(made(composite.make_SHA256_DigestAlgorithm()));
    EXPECT_TRUE(made(composite.make_SHA1_DigestAlgorithm()));
    EXPECT_EQ(nameOf(composite.getLastImplHandler(Composite::AFMID_DIGEST_SHA256)), "software");
    // Two maker calls and still one provider, so the second call did not attach the chain again.
    EXPECT_EQ(TestProvider::alive, 1);

    const auto another = Composite::getDefaultCompositeImpl();
    EXPECT_EQ(TestProvider::alive, 2);
}

TEST(CompositeAttach, BuiltInProviderStandsBehindSoftwareButNotHardware) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    libraries.answer = {};
    // Stands in for the hardware library under the name that the NCIPHER description loads, until
    // the end of the test.
    const ZOVLibraryManager::Registration hardware("zov8hsma", [](void*) -> void* { return new TestProvider("hsm"); });
    // No TestProvider in this test makes anything, so a digest comes out exactly when the built-in
    // provider received the request.
    const auto check = [](const auto& description, const std::string& first, bool builtIn) {
        Composite composite;
        EXPECT_EQ(nameOf(composite.attachImpl(description)), first);
        EXPECT_EQ(made(composite.make_SHA256_DigestAlgorithm()), builtIn) << first;
    };
    check(nebDescription(false), "neb", true);
    check(Info::BSAFE(false), "software", true);
    check(Info::DUVIDEDA(), kBuiltIn, true);
    check(Info::NCIPHER(), "hsm", false);
}

TEST(CompositeAttach, MissingHardwareIsNotSupported) {
    ZOV_TEST_IN_OWN_PROCESS();
    Composite composite;
    EXPECT_ZOV_THROW(composite.attachImpl(Info::NCIPHER()), ZOVKRYException, ZOV_ERR_NOT_SUPPORTED,
                     "NCIPHER hardware attachment failed during load library: error 571011");
    EXPECT_ZOV_THROW(composite.attachImpl(Info::RAINBOW()), ZOVKRYException, ZOV_ERR_NOT_SUPPORTED,
                     "Rainbow hardware attachment failed during load library: error 571011");
    // Asking a second time for the library that failed gives another code and names the library,
    // so the order of these calls matters.
    EXPECT_ZOV_THROW(composite.attachImpl(Info::NCIPHER()), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY,
                     "zov8hsma");
}

TEST(DefaultFactory, FollowsOnlyFipsModeUntilItIsReset) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    const ZOVKRYAlgorithmFactory* const plain = ZOVKRYUtility::getDefaultAlgorithmFactory();
    EXPECT_EQ(nameOf(plain), "neb");

    Composite composite;
    // An attachment that fails must not switch the process to the FIPS-only mode, which the
    // unchanged default below shows.
    libraries.fipsServes = false;
    EXPECT_ZOV_THROW(composite.attachImpl(nebDescription(true)), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY);
    libraries.fipsServes = true;
    EXPECT_EQ(ZOVKRYUtility::getDefaultAlgorithmFactory(), plain);

    composite.attachImpl(nebDescription(true));
    const ZOVKRYAlgorithmFactory* const fips = ZOVKRYUtility::getDefaultAlgorithmFactory();
    EXPECT_EQ(nameOf(fips), "fips");
    // The FIPS default is kept as well, so a second call gives the same object.
    EXPECT_EQ(ZOVKRYUtility::getDefaultAlgorithmFactory(), fips);
    EXPECT_EQ(ZOVKRYUtility::getDefaultNonFIPSAlgorithmFactory(), plain);

    // Ends the mode for the process. The earlier default was still there and comes back as the
    // same object.
    composite.resetGlobals();
    EXPECT_EQ(ZOVKRYUtility::getDefaultAlgorithmFactory(), plain);
}

TEST(DefaultFactory, RemembersNoFailure) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    // The temporary composite is gone after this line, but the mode that it switched on stays.
    Composite().attachImpl(nebDescription(true));
    libraries.fipsServes = libraries.softwareServes = false;
    libraries.onEntry = [](const std::string& name, const Info::OBJECT* description) {
        // In the FIPS-only mode the chain goes from fips to software and must leave neb out.
        // Software is called without a description, fips with one.
        EXPECT_NE(name, "neb");
        EXPECT_EQ(description == nullptr, name == "software");
    };
    EXPECT_ZOV_THROW(Composite::getDefaultImpl(), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY);

    libraries.softwareServes = true;
    const ZOVKRYAlgorithmFactory* const fallback = Composite::getDefaultImpl();
    EXPECT_EQ(nameOf(fallback), "software");
    EXPECT_EQ(Composite::getDefaultNonFIPSImpl(), fallback);
    EXPECT_EQ(Composite::getDefaultImpl(), fallback);

    // The fallback was handed out but not settled as the FIPS default, so fips takes over as soon
    // as it serves.
    libraries.fipsServes = true;
    EXPECT_EQ(nameOf(Composite::getDefaultImpl()), "fips");
}

}  // namespace
