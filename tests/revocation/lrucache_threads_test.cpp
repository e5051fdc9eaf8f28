// One LRU cache under several threads.
#include <zov/revocation/zovlrucache.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Lets four threads look up, insert, delete, purge and read statistics on one cache at the same
// time. Valid counts its calls in the entry itself, so even checking a held entry writes to it,
// and the 20th call makes it stale.
struct Entry {
    unsigned long Hash() const { return key; }
    bool Compare(const Entry& other) const { return key == other.key; }
    bool Valid() { return ++uses < 20; }

    unsigned int key;
    std::string value;
    int uses = 0;
};

TEST(LruCacheThreads, EveryOperationMayRunBesideEveryOther) {
    ZOVTLRUCache<Entry> cache(32, 16, 2);
    const auto work = [&](unsigned int stride) {
        for (unsigned int i = 0; i < 3000; ++i) {
            const unsigned int key = i * stride % 40;
            // A value made from its key shows up a mixed or half-copied entry.
            const std::string value(100, static_cast<char>(key));
            Entry entry{key, value};
            if (!cache.Find(entry, true, i % 5 == 0)) cache.Insert(entry);
            ASSERT_EQ(entry.value, value);
            if (i % 17 == 0) cache.Delete(entry);
            if (i % 100 == 0) cache.GetStats();
            if (i % 1000 == 0) cache.Purge();
        }
    };
    // Declared after the cache, so the threads are joined before it is destroyed.
    std::vector<std::jthread> threads;
    for (const unsigned int stride : {1, 3, 7, 10}) threads.emplace_back(work, stride);
}

}  // namespace
