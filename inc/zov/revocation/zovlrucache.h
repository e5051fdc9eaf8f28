// The fixed-size cache in which downloaded CRLs and OCSP responses are kept.
#pragma once

#include <zov/runtime/zovstring.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/// A cache of copies of T, which is copyable and offers
/// - `Hash() const`, a function of its key alone;
/// - `Compare(const T&) const`, true for the same key;
/// - `Valid()`, true while it may be served.
template <class T>
class ZOVCache {
public:
    virtual ~ZOVCache() = default;

    /// Copies the valid entry with the key of `entry` into it, and tells whether there was one. With `replace` it
    /// stores `entry` instead. With `promote` the lookup counts as a use.
    virtual bool Find(T& entry, bool promote, bool replace) = 0;
    virtual int Replace(T& entry, bool promote) = 0;
    /// Gives false, and keeps the cached entry, if a valid one has the same key.
    virtual bool Insert(const T& entry) = 0;
    virtual void Delete(const T& entry) = 0;
    virtual void Purge() {}
    virtual ZOVString GetStats() { return {}; }
    virtual void DumpInfo() {}
};

namespace zov {

/// The symbol hash of the System V ABI, except that carries out of bit 31 are kept.
constexpr std::uint64_t elfHash(Bytes bytes) noexcept {
    std::uint64_t hash = 0;
    for (const unsigned char byte : bytes) {
        hash = (hash << 4) + byte;
        const std::uint64_t top = hash & 0xF0000000;
        hash = (hash ^ (top >> 24)) & ~top;
    }
    return hash;
}

struct ZOV_API LruStatistics {
    unsigned long readHit = 0, readMiss = 0, writeHit = 0, writeMiss = 0, lost = 0, promotedHit = 0, promotedEvent = 0;

    /// One line, with the ratios.
    ZOVString toString() const;
};

/// The part of ZOVTLRUCache that does not depend on the type of its entries. It does not lock.
class ZOV_API SegmentedLru {
public:
    struct EntryOperations {
        std::uint64_t (*hash)(const void* entry);
        bool (*sameKey)(const void* sought, const void* cached);
        bool (*valid)(void* entry);
        void* (*clone)(const void* entry);
        void (*destroy)(void* entry);
    };

    SegmentedLru(const EntryOperations& operations, unsigned long size, unsigned long threshold);
    SegmentedLru(const SegmentedLru&) = delete;
    SegmentedLru& operator=(const SegmentedLru&) = delete;
    ~SegmentedLru();

    /// The valid entry with this key, or null.
    void* find(const void* sought, bool touch);
    bool insert(const void* entry);
    void erase(const void* sought);
    void clear() noexcept;
    /// Books the last lookup as a write that met its key.
    void countWriteHit() noexcept;
    const LruStatistics& statistics() const noexcept { return statistics_; }

private:
    using Index = std::uint32_t;
    static constexpr Index kNone = UINT32_MAX;

    struct Slot {
        void* entry = nullptr;  // Null while the slot is free.
        std::uint64_t hash = 0;
        unsigned long hits = 0;
        Index newer = kNone, older = kNone;  // The segment's ring, in which the newest slot follows the oldest.
        Index nextInBucket = kNone;
    };

    bool isProtected(Index slot) const noexcept { return slot >= segmentSize_; }
    Index& oldestBeside(Index slot) noexcept { return isProtected(slot) ? oldestProtected_ : oldestOnProbation_; }
    Index& bucketOf(std::uint64_t hash) noexcept;
    bool holds(Index slot, const void* sought) const;
    Index search(const void* sought);
    void makeNewest(Index slot) noexcept;
    void occupy(Index slot, const Slot& content) noexcept;
    Slot vacate(Index slot) noexcept;
    Index freeProbationSlot();
    void hit(Index slot);
    void promote(Index slot);

    EntryOperations operations_;
    Index segmentSize_;
    unsigned long threshold_;
    std::vector<Slot> slots_;  // The probation segment, then the protected one.
    std::vector<Index> buckets_;
    Index oldestOnProbation_ = 0;
    Index oldestProtected_;
    LruStatistics statistics_;
};

}  // namespace zov

/// A segmented LRU cache: entries start on probation, and those used often move to a protected half that a run of
/// new entries cannot flush. Any thread may use it. T's operations run under its lock, and their exceptions pass on.
template <class T>
class ZOVTLRUCache : public ZOVCache<T> {
public:
    /// `size` is brought into 32 to 655360 and rounded down to a power of two. An entry is protected once its uses,
    /// the insertion included, exceed `threshold` (at least 2). The hash table sizes itself, whatever `depth` says.
    ZOVTLRUCache(unsigned long size, [[maybe_unused]] unsigned long depth, unsigned long threshold)
        : lru_(kOperations, size, threshold) {}

    bool Find(T& entry, bool promote, bool replace) override {
        const std::lock_guard lock(mutex_);
        T* const cached = static_cast<T*>(lru_.find(&entry, promote));
        if (!cached) return replace && Insert(entry);
        if (replace) {
            *cached = entry;
            lru_.countWriteHit();
        } else {
            entry = *cached;
        }
        return true;
    }
    int Replace(T& entry, bool promote) override { return Find(entry, promote, true); }
    bool Insert(const T& entry) override {
        const std::lock_guard lock(mutex_);
        return lru_.insert(&entry);
    }
    void Delete(const T& entry) override {
        const std::lock_guard lock(mutex_);
        lru_.erase(&entry);
    }
    /// The statistics stay.
    void Purge() override {
        const std::lock_guard lock(mutex_);
        lru_.clear();
    }

    ZOVString GetStats() override {
        zov::LruStatistics s;
        GetStats(s.readHit, s.readMiss, s.writeHit, s.writeMiss, s.lost, s.promotedHit, s.promotedEvent);
        return s.toString();
    }
    /// `lost` counts entries evicted while valid, `promotedHit` uses of the newest protected entry, and
    /// `promotedEvent` promotions. Each write takes one off the read counter that matches it.
    virtual void GetStats(unsigned long& readHit, unsigned long& readMiss, unsigned long& writeHit,
                          unsigned long& writeMiss, unsigned long& lost, unsigned long& promotedHit,
                          unsigned long& promotedEvent) {
        const std::lock_guard lock(mutex_);
        const zov::LruStatistics& s = lru_.statistics();
        readHit = s.readHit;
        readMiss = s.readMiss;
        writeHit = s.writeHit;
        writeMiss = s.writeMiss;
        lost = s.lost;
        promotedHit = s.promotedHit;
        promotedEvent = s.promotedEvent;
    }

private:
    static const T& typed(const void* entry) { return *static_cast<const T*>(entry); }

    static constexpr zov::SegmentedLru::EntryOperations kOperations{
        [](const void* entry) -> std::uint64_t { return typed(entry).Hash(); },
        [](const void* sought, const void* cached) -> bool { return typed(sought).Compare(typed(cached)); },
        [](void* entry) -> bool { return static_cast<T*>(entry)->Valid(); },
        [](const void* entry) -> void* { return new T(typed(entry)); },
        [](void* entry) { delete static_cast<T*>(entry); },
    };

    std::recursive_mutex mutex_;
    zov::SegmentedLru lru_;
};
