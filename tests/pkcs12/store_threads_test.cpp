// Threads that share one PKCS #12 store through its front.
#include "store_fixture.h"

#include <zov/crypto/zovkryalgorithmfactory.h>

#include <thread>

namespace {

using namespace zovtest;
using namespace zovtest::pfx;

// Each thread works under its own label and CA name, so the counts after the join show a change
// that another thread overwrote.
TEST(Pkcs12StoreThreads, EightOnOneFrontLoseNoChange) {
    constexpr std::size_t kThreads = 8;
    const TempDir dir;
    const std::string path = dir / "store.p12";
    ZOVP12DataStore front(new Store(storePassword(), path.c_str(), false));

    const auto work = [&](const std::string& label) {
        const Identity ca = makeCa("CN=" + label), leaf = makeLeaf(ca);
        EXPECT_EQ(front.insertItem(keyItem(leaf.privateKey, label)), 1);
        EXPECT_FALSE(front.isEmpty() || front.isReadOnly());
        front.setAlgorithmFactory(ZOVKRYUtility::getDefaultAlgorithmFactory()->duplicate());
        EXPECT_EQ(front.insertItem(certItem(leaf, "joins its key")), 1);
        // The key's label still belongs to the pair, although the certificate that completed it
        // came with another one. The CA certificate is therefore refused here and accepted under a
        // label of its own.
        EXPECT_ZOV_THROW(front.insertItem(certItem(ca, label)), ZOVDBException, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
        EXPECT_EQ(front.insertItem(certItem(ca, label + " ca")), 1);
        front.setPassword(storePassword(), storePassword());
        for (const auto& pair : all<ZOVKeyCertItem>(front)) EXPECT_TRUE(pair.getCertificate()->is_present());
        const std::unique_ptr<ZOVDataStore> copy(front.duplicate());
        EXPECT_EQ(keyIn(*byLabel(*copy, Store::KEYCERT_INDEX_LABEL, label.c_str())), leaf.keyDer());
        // The item carries an empty label while the stored one ends in " ca", so the match must
        // come from the certificate.
        EXPECT_EQ(front.deleteItem(certItem(ca, "")), 1);
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < kThreads; ++i) threads.emplace_back(work, "thread " + std::to_string(i));
    for (std::thread& thread : threads) thread.join();

    // Reading the file afresh shows what was really written: eight pairs, no CA certificate left
    // over and no key without its certificate.
    const Store reopened(storePassword(), path.c_str(), true);
    EXPECT_EQ(all<ZOVKeyCertItem>(reopened).size(), kThreads);
    EXPECT_EQ(all<ZOVCertItem>(reopened).size() + all<ZOVKeyItem>(reopened).size(), 0U);
}

}  // namespace
