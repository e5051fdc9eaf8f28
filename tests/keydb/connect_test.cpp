// Connect parameters, and the hand-over to the back end.
#include "support/expect.h"
#include "support/items.h"
#include "support/own_process.h"
#include "support/test_provider.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbmanager.h>
#include <zov/runtime/zovlibrarymanager.h>

using namespace zovtest;
using Info = ZOVDBConnectInfo;

namespace {

// The name serves as the password too, and with the first suffix it makes the path: "keys" gives
// "keys.kdb".
Info::FILE fileInfo(const char* name, const ZOVKRYAlgorithmFactory* factory) {
    return {name, passwordOf(name), Info::CONNECT_CREATE, Info::ACCESS_READ_WRITE, factory, ".kdb", ".rdb", ".crl",
            true};
}

TEST(ConnectInfo, OwnsItsFactoryAndPassword) {
    {
        auto factory = std::make_unique<TestProvider>("given");
        auto original = std::make_unique<Info::FILE>(fileInfo("keys", factory.get()));
        const std::unique_ptr<Info::FILE> copy(original->duplicate());
        // Starts with other values, so that each one checked below must have come through the
        // assignment.
        Info::FILE assigned("other", {}, Info::CONNECT_OPEN, Info::ACCESS_READ_ONLY, nullptr, "a", "b", "c", false);
        assigned = *original;
        assigned = *&assigned;
        // Changed, then destroyed along with the factory: from here on the copies can rely on
        // nothing but what they own.
        original->setLogicalDBPassword(passwordOf("changed"));
        original.reset();
        factory.reset();

        for (const Info::FILE* info : {copy.get(), &assigned}) {
            EXPECT_EQ(info->getKRYAlgorithmFactory()->getInstanceName(), "given");
            EXPECT_EQ(bytesOf(info->getLogicalDBPassword().getPassword()), "keys");
            EXPECT_EQ(info->getPath(), "keys.kdb");
            EXPECT_TRUE(info->createsDatabase() && !info->isReadOnly() && info->usesPBES2());
        }

        // Null does not leave the info without a factory. It gets one of the standard kind, but an
        // object of its own, not the shared default.
        assigned.setKRYAlgorithmFactory(nullptr);
        const ZOVKRYAlgorithmFactory* const standard = ZOVKRYUtility::getDefaultAlgorithmFactory();
        EXPECT_NE(assigned.getKRYAlgorithmFactory(), standard);
        EXPECT_EQ(assigned.getKRYAlgorithmFactory()->getInstanceName(), standard->getInstanceName());
    }
    // Each copy of the provider must be gone with the infos that owned it.
    EXPECT_EQ(TestProvider::alive, 0);
}

TEST(ConnectInfo, AssignedStringKeepsItsOwnImage) {
    ZOVString first = "first";
    ZOVString second = "second";
    Info::STRING info("a", first, {}, Info::CONNECT_OPEN, Info::ACCESS_READ_WRITE, nullptr);
    info = Info::STRING("b", second, {}, Info::CONNECT_OPEN, Info::ACCESS_READ_ONLY, nullptr);
    // Assignment takes over the access mode but not the image: the info still refers to `first`,
    // whose text is not overwritten by that of `second`.
    EXPECT_EQ(&std::unique_ptr<Info::STRING>(info.duplicate())->getImage(), &first);
    EXPECT_EQ(first, "first");
    EXPECT_TRUE(info.isReadOnly() && !info.usesPBES2());
    EXPECT_TRUE(info.isKindOf("ZOVDBConnectInfo::OBJECT") && !info.isKindOf("ZOVDBConnectInfo::FILE"));
}

TEST(ConnectDB, ReportsABackEndThatGivesNoManager) {
    ZOV_TEST_IN_OWN_PROCESS();
    // Takes the place of the back end's entry function, which is passed the connect info as an
    // untyped pointer. The database name selects how it fails.
    const ZOVLibraryManager::Registration backEnd("zov8mosk", [](void* argument) -> void* {
        if (static_cast<Info::OBJECT*>(argument)->getLogicalDBName().view() == "null") return nullptr;
        throw ZOVDBException("test", 1, ZOVDB_ERR_DB_NOT_EXIST, "open", 2);
    });
    // A null manager becomes an exception of connectDB itself, while one thrown by the back end
    // arrives with its own code and text.
    EXPECT_ZOV_THROW(ZOVDBManager::connectDB(fileInfo("null", nullptr)), ZOVDBException, ZOVDB_ERR_INVALID_IMPL_LIBRARY,
                     "connect failed");
    EXPECT_ZOV_THROW(ZOVDBManager::connectDB(fileInfo("throws", nullptr)), ZOVDBException, ZOVDB_ERR_DB_NOT_EXIST,
                     "open: error 2");
}

TEST(ConnectDB, ReportsAMissingBackEnd) {
    ZOV_TEST_IN_OWN_PROCESS();
    // A failed load is thrown once, and from then on the library has no entry function.
    EXPECT_THROW(ZOVLibraryManager::loadLibrary("zov8mosk", "/no/such/library.so"), ZOVException);
    EXPECT_ZOV_THROW(ZOVDBManager::connectDB(fileInfo("keys", nullptr)), ZOVDBException, ZOVDB_ERR_INVALID_IMPL_LIBRARY,
                     "zov8mosk");
}

}  // namespace
