// Duplicates of one key-database store, each on a thread of its own.
#include "support/keydb.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zovtest;
using namespace zovtest::keydb;

// Four threads insert eight pairs each and must find each one at once through their own duplicate.
// The count is read from the original store after the joins, so 4 * 8 = 32 shows that its view
// includes what the duplicates wrote.
void expectNoInsertLost(const ZOVDBDataStore& store) {
    std::vector<std::thread> threads;
    for (const std::string name : {"a", "b", "c", "d"}) {
        // The capture makes the duplicate on the calling thread, while earlier threads may already
        // be inserting.
        threads.emplace_back([name, duplicate = own(store.duplicate())] {
            for (int i = 0; i < 8; ++i) {
                const std::string label = name + std::to_string(i);
                duplicate->insertItem(pairItem(makeCa(), label));
                EXPECT_TRUE(byLabel(*duplicate, ZOVDataStore::KEYCERT_INDEX_LABEL, label));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(store.getItemCount(ZOVDataStore::KEYCERT_INDEX_ALL, ZOVASNNull()), 32U);
}

TEST(KeyDbThreads, ShareAFile) {
    const TempDir dir;
    expectNoInsertLost(databaseStore(dir / "keys.kdb", kCreateDatabase));
}

TEST(KeyDbThreads, ShareAnImage) {
    ZOVString image;
    expectNoInsertLost(imageStore(image, kCreateDatabase));
}

}  // namespace
