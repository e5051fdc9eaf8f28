// Finding a provider in an installation that has both provider libraries, one of them, or none.
#include "support/expect.h"
#include "support/own_process.h"

#include <zov/crypto/zovkrycompositealgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>

using namespace zovtest;

namespace {

using Composite = ZOVKRYCompositeAlgorithmFactory;

bool isOpen(const std::string& library) {
    // Linux lists the files mapped into a process here, loaded shared libraries among them. The
    // search is by the start of the file name, so any suffix matches.
    return readFile("/proc/self/maps").find("lib" + library) != std::string::npos;
}

// The built-in provider has no SHA-1.
void expectProviderServes() {
    const Composite composite;
    // Covers both the null factory and a composite with nothing attached. The cast gives the list
    // one element type.
    for (const Composite* factory : {static_cast<const Composite*>(nullptr), &composite}) {
        EXPECT_EQ(toHex(bytesOf(ZOVKRYUtility::digestData_SHA1(viewOf("abc"), factory))),
                  "a9993e364706816aba3e25717850c26c9cd0d89d");
    }
}

TEST(Installation, WithBothProvidersOpensOnlyTheFirst) {
    // isOpen sees whatever the process has loaded, so the checks after this line make sense only
    // in a process of their own with this set of libraries.
    if (ranInInstallationOf({"zov8kneb", "zov8swcrypto"})) return;
    expectProviderServes();
    // Must follow the digest calls, since they are what makes the library load.
    EXPECT_TRUE(isOpen("zov8kneb"));
    EXPECT_FALSE(isOpen("zov8swcrypto"));

    const ZOVKRYAttachInfo::NEB onlyFips(true, true, false, 0, 0, 0, false, nullptr, nullptr, false, false);
    EXPECT_ZOV_THROW(Composite().attachImpl(onlyFips), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY, "");
    EXPECT_NE(Composite().attachImpl(ZOVKRYAttachInfo::BSAFE(false)), nullptr);
}

TEST(Installation, FallsBackToTheSoftwareProvider) {
    if (ranInInstallationOf({"zov8swcrypto"})) return;
    expectProviderServes();
    EXPECT_FALSE(isOpen("zov8kneb"));
}

TEST(Installation, WithNoProviderServesOnlyWhatIsBuiltInAndAskedFor) {
    if (ranInInstallationOf({})) return;
    const ZOVASNCBuffer data = viewOf("abc");
    // The next two statements make the same call and expect different errors: first the failed
    // load, then a provider that is known to be unavailable. Their order matters.
    EXPECT_ZOV_THROW(ZOVKRYUtility::digestData_SHA256(data, nullptr), ZOVException, ZOV_ERR_LOAD_LIBRARY_FAILED);
    EXPECT_ZOV_THROW(ZOVKRYUtility::digestData_SHA256(data, nullptr), ZOVKRYException, ZOVKRY_ERR_INVALID_IMPL_LIBRARY,
                     "zov8swcrypto");

    Composite composite;
    EXPECT_ZOV_THROW(ZOVKRYUtility::digestData_SHA256(data, &composite), ZOVKRYException,
                     ZOVKRY_ERR_INVALID_IMPL_LIBRARY);
    // Without this the composite fails like the null factory above. The built-in provider serves
    // only after it has been attached.
    composite.attachImpl(ZOVKRYAttachInfo::DUVIDEDA());
    EXPECT_EQ(ZOVKRYUtility::digestData_SHA256(data, &composite).size(), 32U);
}

}  // namespace
