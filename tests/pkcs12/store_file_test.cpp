// The PKCS #12 store on a file: its lock, and what a kill or a full disk leaves behind.
#include "store_fixture.h"

#include <zov/pkcs12/zovp12datasource.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <csignal>
#include <random>

namespace {

using namespace zovtest;
using namespace zovtest::pfx;

class Pkcs12StoreFile : public testing::Test {
protected:
    TempDir dir;
    const std::string path = dir / "store.p12";
    const Identity ca = makeCa(), leaf = makeLeaf(ca);
};

TEST_F(Pkcs12StoreFile, AConnectRecordCreatesOrOpensAndMayChooseTheCipher) {
    using Info = ZOVDBConnectInfo;
    const auto record = [&](int type, bool pqc) {
        return Info::FILE((dir / "store").c_str(), storePassword(), Info::ConnectType{type}, Info::ACCESS_READ_WRITE,
                          nullptr, ".p12", "", "", pqc);
    };
    const auto cipherAfterCommit = [&](const Info::FILE& info) {
        Store(info).commitCurrentVersion();
        ZOVASNPFX pfx;
        Profile profile;
        decode(pfx, readFile(path), &profile);
        return profile.encAlg;
    };
    EXPECT_ZOV_THROW(Store(record(1, false)), ZOVException, ZOVDB_ERR_DB_NOT_EXIST);
    Store(record(2, false)).insertItem(certItem(ca, "ca"));
    EXPECT_ZOV_THROW(Store(record(2, false)), ZOVException, ZOVDB_ERR_DB_ALREADY_EXISTS);
    EXPECT_EQ(cipherAfterCommit(record(1, true)), Store::DefaultEncryptionAlgorithm);
    EXPECT_EQ(cipherAfterCommit(record(3, true)), Store::PQCEncryptionAlgorithm);
}

TEST_F(Pkcs12StoreFile, AnotherProcessIsLockedOutForTheStoresWholeLife) {
    const auto isLocked = [&] {
        const auto open = [&] { Store(storePassword(), path.c_str(), true); };
        return statusOf(startChild([&] { return codeOf(open) == ZOVDB_ERR_DB_LOCK_FAILED; })) == 1;
    };
    {
        ZOVP12DataStore store(new Store(storePassword(), path.c_str(), false));
        EXPECT_TRUE(isLocked());
        store.insertItem(pairItem(leaf, "leaf"));
        EXPECT_TRUE(isLocked());
        delete store.duplicate();
        ZOVP12DataSource{store};
        readFile(path);
        EXPECT_TRUE(isLocked());
    }
    EXPECT_FALSE(isLocked());
}

TEST_F(Pkcs12StoreFile, AFailedWriteKeepsAnInsertionForLaterAndForgetsAPasswordChange) {
    Store(storePassword(), path.c_str(), false).insertItem(pairItem(leaf, "leaf"));
    const std::string before = readFile(path);
    const auto underLimit = [&] {
        Store store(storePassword(), path.c_str(), false);
        rlimit limit = {};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit tight = {before.size() / 2, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &tight);
        const int insertion = codeOf([&] { store.insertItem(pairItem(ca, "ca")); });
        const int change = codeOf([&] { store.setPassword(storePassword(), passwordOf("new")); });
        setrlimit(RLIMIT_FSIZE, &limit);
        return insertion == ZOVDB_ERR_DB_WRITE_FAILED && change == insertion && readFile(path) == before;
    };
    EXPECT_EQ(statusOf(startChild(underLimit)), 1);
    EXPECT_EQ(summary(Store(storePassword(), path.c_str(), true)), "pair:leaf pair:ca");
}

// The 200 kills, in shares that CTest runs side by side.
class Pkcs12StoreKills : public Pkcs12StoreFile, public testing::WithParamInterface<unsigned int> {};
INSTANTIATE_TEST_SUITE_P(Share, Pkcs12StoreKills, testing::Range(0U, 4U));

// Step after step, the pair gets a new label and the store a new password, in turn.
TEST_P(Pkcs12StoreKills, LeaveTheLastStepReportedOrTheNext) {
    const auto labelAt = [](int step) { return "v" + std::to_string((step + 1) / 2); };
    const auto passwordAt = [](int step) { return passwordOf("p" + std::to_string(step / 2)); };
    const auto isAt = [&](int step) {
        std::vector<ZOVKeyCertItem> pairs;
        const int code = codeOf([&] { pairs = all<ZOVKeyCertItem>(Store(passwordAt(step), path.c_str(), true)); });
        return code == 0 && pairs.size() == 1 && textOf(pairs[0]) == labelAt(step) && keyIn(pairs[0]) == leaf.keyDer();
    };
    Store(passwordAt(0), path.c_str(), false).insertItem(pairItem(leaf, labelAt(0)));

    void* const shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto& reported = *new (shared) std::atomic<int>(0);
    std::minstd_rand random(GetParam() + 1);
    for (int round = 0; round < 50; ++round) {
        const int start = reported;
        const pid_t child = startChild([&] {
            Store store(passwordAt(start), path.c_str(), false);
            for (int step = start + 1; step < start + 10'000; reported = step++) {
                if (step % 2 == 0) {
                    store.setPassword(passwordAt(step - 1), passwordAt(step));
                } else if (!store.updateItem(pairItem(leaf, labelAt(step - 1)), pairItem(leaf, labelAt(step)))) {
                    break;
                }
            }
            return 1;
        });
        while (reported == start) {
            ASSERT_EQ(waitpid(child, nullptr, WNOHANG), 0);
            usleep(200);
        }
        usleep(random() % 10'000);
        kill(child, SIGKILL);
        ASSERT_EQ(statusOf(child), -1);
        if (!isAt(reported)) ++reported;
        ASSERT_TRUE(isAt(reported)) << "round " << round;
    }
    munmap(shared, sizeof(int));
}

}  // namespace
