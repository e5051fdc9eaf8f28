// Connecting to back ends, attaching them, and the texts of their exceptions.
#include "memory_manager.h"
#include "support/own_process.h"

#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/token/zovbackendmanagers.h>

namespace zovtest::token {
namespace {

using Registration = ZOVLibraryManager::Registration;

// Serves one provider name, "memory", and throws for any other. RegisteredProvidersAttach checks
// both outcomes, the failure as code 578002.
struct Capi final : ZOVCAPIManager {
    ZOVCspManager* getCspManager(const ZOVString& cspName, int, int) override {
        if (cspName != "memory") throw ZOVCAPIException("memory", 0, ZOVCAPI_ERR_CSTORE_OPEN_FAILED);
        return new MemoryManager;
    }
};

struct Cng final : ZOVMSCNGManager {
    ZOVKRYAlgorithmFactory* getAlgorithmFactory(const ZOVKRYAttachInfo::MSCNG&) override {
        // The temporary manager is gone when this returns. The factory can outlive it because it
        // is a duplicate of the default one and holds nothing of the manager.
        return MemoryManager().getAlgorithmFactory();
    }
};

// Each connection is checked twice, as the general exception with code 571011 and as the back
// end's own type, whose code ends in 001 and whose text names the library.
TEST(Connect, TheWindowsBackEndsAreMissing) {
    ZOV_TEST_IN_OWN_PROCESS();
    EXPECT_ZOV_THROW(ZOVCAPIManager::connectCAPI(), ZOVException, 571011);
    EXPECT_ZOV_THROW(ZOVCAPIManager::connectCAPI(), ZOVCAPIException, 578001, "zov8wincapi");
    EXPECT_ZOV_THROW(ZOVMSCNGManager::connectMSCNG(), ZOVException, 571011);
    EXPECT_ZOV_THROW(ZOVMSCNGManager::connectMSCNG(), ZOVMSCNGException, 579001, "zov8wincng");
}

TEST(Connect, ABackEndMayDecline) {
    ZOV_TEST_IN_OWN_PROCESS();
    // The connect info arrives as an untyped pointer, so the cast has to name the type that this
    // back end is given. Returning null is how a provider declines, and the caller reports it as
    // 577001.
    const Registration declining("zov8cryptoki", [](void* info) -> void* {
        EXPECT_EQ(static_cast<ZOVPKCS11ConnectInfo*>(info)->getDLLName().view(), "module");
        return nullptr;
    });
    EXPECT_ZOV_THROW(ZOVPKCS11Manager::connectPKCS11("module"), ZOVPKCS11Exception, 577001, "connect failed");
}

TEST(Connect, RegisteredProvidersAttach) {
    ZOV_TEST_IN_OWN_PROCESS();
    // The cast to the manager type comes before the conversion to void*, because whoever receives
    // a void* may only cast it back to the type it was made from.
    const Registration capi("zov8wincapi", [](void*) -> void* { return static_cast<ZOVCAPIManager*>(new Capi); });
    const Registration cng("zov8wincng", [](void*) -> void* { return static_cast<ZOVMSCNGManager*>(new Cng); });
    const auto expectServes = [](const auto& description) {
        ZOVKRYCompositeAlgorithmFactory composite;
        // The failed attachment comes first, so the composite must still accept a good one
        // afterwards. It also means that the MSCNG call below needs the CAPI registration.
        EXPECT_ZOV_THROW(composite.attachImpl(ZOVKRYAttachInfo::MSCAPI("unknown")), ZOVCAPIException, 578002);
        const ZOVKRYAlgorithmFactory* const attached = composite.attachImpl(description);
        EXPECT_TRUE(own(composite.make_SHA256_DigestAlgorithm()));
        // The last handler for the digest must be the factory just attached, which shows that no
        // other implementation served the request.
        EXPECT_EQ(composite.getLastImplHandler(composite.AFMID_DIGEST_SHA256), attached);
    };
    expectServes(ZOVKRYAttachInfo::MSCAPI("memory"));
    expectServes(ZOVKRYAttachInfo::MSCNG());
}

TEST(BackEndExceptions, SpellOutTheNativeReturnValue) {
    constexpr int kHighBit = std::numeric_limits<int>::min();
    // The elements are plain ZOVException objects, so the text must survive the copy from the
    // derived type. Codes 577901, 577905 and 577912 append the native value, while 577900 and
    // 577913 leave the bare text. The smallest int checks that a negative value is printed as
    // unsigned, 0x80000000.
    const std::pair<ZOVException, const char*> cases[] = {
        {ZOVPKCS11Exception("f", 1, 577901, "F", 0), "F() returned error 0x0 (CKR_OK)"},
        {ZOVPKCS11Exception("f", 1, 577912, "F", 0x1A1), "F() returned error 0x1a1 (CKR_MUTEX_NOT_LOCKED)"},
        {ZOVPKCS11Exception("f", 1, 577905, "F", 0x130), "F() returned error 0x130 (CKR_unknown 0x130 )"},
        {ZOVPKCS11Exception("f", 1, 577905, "F", kHighBit),
         "F() returned error 0x80000000 (CKR_VENDOR_DEFINED 0x80000000 )"},
        {ZOVPKCS11Exception("f", 1, 577900, "F", 1), "F"},
        {ZOVPKCS11Exception("f", 1, 577913, "F", 1), "F"},
        {ZOVCAPIException("f", 1, 578002, "F", kHighBit), "F returned value rc=0x80000000"},
        {ZOVMSCNGException("f", 1, 579001, "F", 0xAB), "F returned value rc= ab"},
    };
    for (const auto& [exception, message] : cases) EXPECT_EQ(exception.getMessage(), message);
}

}  // namespace
}  // namespace zovtest::token
