// One token used by several threads.
#include "softhsm.h"

#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbexception.h>

#include <atomic>
#include <thread>

namespace zovtest::token {
namespace {

using TokenThreads = SoftHsm;

// Each round connects anew, so the module is also finalised and initialised under contention.
TEST_F(TokenThreads, ConnectInsertAndSignAtOnce) {
    constexpr int kRounds = 3;
    std::atomic<int> inserted = 0;
    const auto work = [&] {
        for (int round = 0; round < kRounds; ++round) {
            ZOVSlotDataStore store = openStore();
            const std::string label = "round " + std::to_string(round);
            try {
                // In each round the threads share a label but bring certificates of their own, so
                // one insertion succeeds and the others must fail over the label and nothing else.
                inserted += store.insertItem(pairItem(makeCa(), label));
            } catch (const ZOVDBException& e) {
                EXPECT_EQ(e.getError(), ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
            }
            const auto pair = own(store.getItem(ZOVDataStore::KEYCERT_INDEX_LABEL, Label(label)));
            const auto factory = own(openSlot()->getAlgorithmFactory({}));
            const ZOVBuffer signature =
                ZOVKRYUtility::signData_ECDSAWithSHA256(pair->getKey(), viewOf("x"), factory.get());
            // The pair under this label may be another thread's, so the key to verify with comes
            // from its certificate and not from what this thread made.
            const ZOVKRYKey publicKey(pair->getCertificate()->tbsCertificate.subjectPublicKeyInfo);
            EXPECT_TRUE(ZOVKRYUtility::verifyData_ECDSAWithSHA256(publicKey, viewOf("x"), signature.get(), nullptr));
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    // Each label is inserted once, so 3 of the 12 attempts succeed. The count is read after all
    // threads have been joined.
    EXPECT_EQ(inserted, kRounds);
}

}  // namespace
}  // namespace zovtest::token
