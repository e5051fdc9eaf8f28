// The segmented LRU cache.
#include <zov/revocation/zovlrucache.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <list>
#include <random>
#include <stdexcept>

namespace {

// Runs the segmented cache through short scripted cases, then through 30,000 random operations
// that a plain two-list model repeats, comparing all counters after every step. Entries start in a
// first segment, move to a second on repeated reads and fall back when that one is full. Copies of
// an entry share its validity flag, so clearing it through a found copy makes the entry stale in
// cache and model alike.
struct Entry {
    // A poor hash, so that keys collide.
    unsigned long Hash() const { return key % 11; }
    bool Compare(const Entry& other) const { return key == other.key; }
    bool Valid() { return !fresh || *fresh; }

    unsigned int key = 0;
    int value = 0;
    std::shared_ptr<bool> fresh = nullptr;
};

using Cache = ZOVTLRUCache<Entry>;
enum Counter { kReadHit, kReadMiss, kWriteHit, kWriteMiss, kLost, kPromotedHit, kPromotedEvent };
using Counters = std::array<unsigned long, 7>;

Counters countersOf(Cache& cache) {
    Counters c{};
    cache.GetStats(c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
    return c;
}

bool has(Cache& cache, unsigned int key, bool promote = false) {
    Entry entry{key};
    return cache.Find(entry, promote, false);
}

TEST(LruCache, NewEntriesFillHalfOfTheRoundedSize) {
    // The room for new entries is half of the largest power of two within the size, and at least
    // 16: 100 gives 64 and so 32, 63 gives 32 and so 16.
    for (const auto& [size, held] : {std::pair{0U, 16U}, {63U, 16U}, {100U, 32U}, {1000U, 256U}}) {
        Cache cache(size, 16, 2);
        for (unsigned int key = 0; key <= held; ++key) ASSERT_TRUE(cache.Insert({key}));
        EXPECT_EQ(countersOf(cache)[kLost], 1U) << size;
        EXPECT_FALSE(has(cache, 0));
        EXPECT_TRUE(has(cache, 1));
    }
}

TEST(LruCache, AnEntryUsedTwiceOutlivesAFloodOfNewOnes) {
    Cache cache(32, 16, 0);
    cache.Insert({1});
    cache.Insert({2});
    for (const unsigned int key : {1, 2, 1}) has(cache, key, true);
    for (unsigned int key = 100; key < 200; ++key) cache.Insert({key});
    EXPECT_TRUE(has(cache, 1));
    EXPECT_FALSE(has(cache, 2));
}

TEST(LruCache, ReportsItsStatistics) {
    Cache cache(32, 16, 2);
    EXPECT_EQ(cache.GetStats(),
              "read_hit: 0, read_miss: 0, write_hit: 0, write_miss: 0, new: 0, lost: 0, promoted_hit: 0, "
              "promoted_event: 0, resume ratio: 0, hit ratio: 0, cache hit ratio: 0\n");
    // The repeated key has no read to take back.
    for (const unsigned int key : {1, 1, 2}) cache.Insert({key});
    // The first two reads of key 1 promote it, the third finds it at the front of the protected
    // segment, and key 3 misses: 3 hits in 4 reads make the 75 percent.
    for (const unsigned int key : {1, 1, 1, 3}) has(cache, key, true);
    cache.Purge();
    EXPECT_EQ(cache.GetStats(),
              "read_hit: 3, read_miss: 1, write_hit: 1, write_miss: 2, new: 1, lost: 0, promoted_hit: 1, "
              "promoted_event: 1, resume ratio: 33.3333, hit ratio: 50, cache hit ratio: 75\n");
}

TEST(LruCache, SurvivesAnEntryThatCannotBeCopied) {
    struct Fragile : Entry {
        explicit Fragile(unsigned int key) : Entry{key} {}
        // Declaring this constructor also suppresses the implicit move, so a temporary handed to
        // Insert is copied and can throw.
        Fragile(const Fragile& other) : Entry(other) {
            if (key == 99) throw std::runtime_error("no copy");
        }
        Fragile& operator=(const Fragile&) = default;
    };
    ZOVTLRUCache<Fragile> cache(32, 16, 2);
    for (unsigned int key = 0; key < 16; ++key) cache.Insert(Fragile(key));
    EXPECT_THROW(cache.Insert(Fragile(99)), std::runtime_error);
    EXPECT_TRUE(cache.Insert(Fragile(16)));
    // Insert returns false for a key that is held. Sixteen such keys show that the failed copy has
    // cost no slot.
    for (unsigned int key = 1; key <= 16; ++key) EXPECT_FALSE(cache.Insert(Fragile(key))) << key;
}

// The same policy told plainly: two lists of at most 16 entries, newest first.
class Model {
public:
    Entry* find(unsigned int key, bool touch) {
        for (Segment* segment : {&probation_, &protected_}) {
            const auto found =
                std::find_if(segment->begin(), segment->end(), [&](const Item& item) { return item.entry.key == key; });
            if (found == segment->end()) continue;
            // A stale entry is dropped when it is met and counts as neither hit nor miss.
            if (!found->entry.Valid()) {
                segment->erase(found);
                return nullptr;
            }
            if (touch) use(*segment, found);
            return &found->entry;
        }
        ++counters[kReadMiss];
        return nullptr;
    }
    bool insert(const Entry& entry) {
        // An absent key is counted as a read miss here, which countWrite then takes back, leaving
        // just the write miss.
        const bool present = find(entry.key, false);
        countWrite(present);
        if (!present) admit(entry);
        return !present;
    }
    void countWrite(bool hit) {
        unsigned long& read = counters[hit ? kReadHit : kReadMiss];
        if (read > 0) --read;
        ++counters[hit ? kWriteHit : kWriteMiss];
    }
    template <class Test>
    void removeIf(Test test) {
        for (Segment* segment : {&probation_, &protected_})
            segment->remove_if([&](const Item& item) { return test(item.entry); });
    }

    Counters counters{};

private:
    struct Item {
        Entry entry;
        int hits;
    };
    using Segment = std::list<Item>;

    void admit(const Entry& entry) {
        if (probation_.size() == 16) {
            // An entry that has gone stale is no loss: Valid gives false, which adds 0.
            counters[kLost] += probation_.back().entry.Valid();
            probation_.pop_back();
        }
        probation_.push_front({entry, 1});
    }
    void use(Segment& segment, Segment::iterator item) {
        ++counters[kReadHit];
        // Must come before the splice, which puts the item at the front in every case.
        if (&segment == &protected_ && item == segment.begin()) ++counters[kPromotedHit];
        // Moving the item first keeps it off the back of the list, where admit below would evict
        // it from a full probation segment.
        segment.splice(segment.begin(), segment, item);
        // Admission sets hits to 1, so the first use gives 2 and stays, and the second gives 3 and
        // promotes.
        if (&segment == &protected_ || ++item->hits <= 2) return;
        if (protected_.size() == 16) {
            admit(protected_.back().entry);
            protected_.pop_back();
        }
        protected_.splice(protected_.begin(), probation_, item);
        ++counters[kPromotedEvent];
    }

    Segment probation_, protected_;
};

TEST(LruCache, AgreesWithAPlainModel) {
    Cache cache(32, 16, 2);
    Model model;
    std::mt19937 random(1);
    for (int step = 1; step <= 30'000; ++step) {
        // 48 keys for 32 places give both hits and evictions.
        const auto key = static_cast<unsigned int>(random() % 48);
        Entry entry{key, step, std::make_shared<bool>(true)};
        const auto action = random() % 1000;
        const bool promote = random() % 4 != 0;
        if (action == 0) {
            cache.Purge();
            model.removeIf([](const Entry&) { return true; });
        } else if (action < 30) {
            cache.Delete(entry);
            model.removeIf([&](const Entry& held) { return held.key == key; });
        } else if (action < 300) {
            ASSERT_EQ(cache.Insert(entry), model.insert(entry)) << step;
        } else if (action < 400) {
            ASSERT_TRUE(cache.Replace(entry, promote));
            if (Entry* held = model.find(key, promote)) {
                *held = entry;
                model.countWrite(true);
            } else {
                // Both searches count a miss and the write takes one back, so an absent key ends
                // as one read miss and one write miss.
                model.insert(entry);
            }
        } else {
            const Entry* held = model.find(key, promote);
            ASSERT_EQ(cache.Find(entry, promote, false), held != nullptr) << step;
            ASSERT_EQ(entry.value, held ? held->value : step);
            if (action >= 950) *entry.fresh = false;
        }
        ASSERT_EQ(countersOf(cache), model.counters) << step;
    }
    EXPECT_GT(model.counters[kPromotedEvent], 100U);
}

TEST(ElfHash, MatchesTheSymbolHashButKeepsCarries) {
    EXPECT_EQ(zov::elfHash(zov::asBytes("")), 0U);
    EXPECT_EQ(zov::elfHash(zov::asBytes("printf")), 0x077905A6U);
    EXPECT_EQ(zov::elfHash(zov::asBytes("GLIBC_2.2.5")), 0x09691A75U);
    // Seven octets of 0F fill 28 bits with ones; shifting by four and adding 10 gives FFFFFFF0 +
    // 10, a carry into bit 32 that is kept.
    EXPECT_EQ(zov::elfHash(zov::asBytes("\x0F\x0F\x0F\x0F\x0F\x0F\x0F\x10")), 0x100000000U);
}

}  // namespace
