// The segmented LRU cache: an entry is on probation until enough hits make it protected.
#include <zov/revocation/zovlrucache.h>

#include "internal/runtime/hashmix.h"

#include <algorithm>
#include <bit>
#include <locale>
#include <sstream>
#include <utility>

namespace zov {
namespace {

constexpr unsigned long kSmallestSize = 32, kLargestSize = 655360, kLowestThreshold = 2;

// The lookup that a write takes back may not have been counted.
void takeBack(unsigned long& counter) noexcept {
    if (counter > 0) --counter;
}

double percentage(unsigned long part, unsigned long rest) {
    return 100.0 * static_cast<double>(part) / std::max(static_cast<double>(part) + static_cast<double>(rest), 1.0);
}

}  // namespace

ZOVString LruStatistics::toString() const {
    std::ostringstream line;
    line.imbue(std::locale::classic());
    line << "read_hit: " << readHit << ", read_miss: " << readMiss << ", write_hit: " << writeHit
         << ", write_miss: " << writeMiss << ", new: " << (writeMiss > readMiss ? writeMiss - readMiss : 0)
         << ", lost: " << lost << ", promoted_hit: " << promotedHit << ", promoted_event: " << promotedEvent
         << ", resume ratio: " << percentage(writeHit, writeMiss) << ", hit ratio: " << percentage(writeHit, readMiss)
         << ", cache hit ratio: " << percentage(readHit, readMiss) << '\n';
    return line.str();
}

SegmentedLru::SegmentedLru(const EntryOperations& operations, unsigned long size, unsigned long threshold)
    : operations_(operations),
      segmentSize_(static_cast<Index>(std::bit_floor(std::clamp(size, kSmallestSize, kLargestSize)) / 2)),
      threshold_(std::max(threshold, kLowestThreshold)),
      slots_(2UL * segmentSize_),
      buckets_(segmentSize_, kNone),
      oldestProtected_(segmentSize_) {
    for (Index slot = 0; slot < slots_.size(); ++slot) {
        const Index first = isProtected(slot) ? segmentSize_ : 0;
        const Index older = first + (slot + 1) % segmentSize_;
        slots_[slot].older = older;
        slots_[older].newer = slot;
    }
}

SegmentedLru::~SegmentedLru() { clear(); }

void* SegmentedLru::find(const void* sought, bool touch) {
    // The same key is often asked for again at once, and comparing it is cheaper than hashing it.
    const Index newestProtected = slots_[oldestProtected_].older;
    Index slot = slots_[oldestOnProbation_].older;
    if (!holds(slot, sought)) slot = holds(newestProtected, sought) ? newestProtected : search(sought);
    if (slot == kNone) {
        ++statistics_.readMiss;
        return nullptr;
    }
    void* const entry = slots_[slot].entry;
    if (!operations_.valid(entry)) {
        operations_.destroy(vacate(slot).entry);
        return nullptr;
    }
    if (touch) {
        hit(slot);
        ++statistics_.readHit;
        if (slot == newestProtected) ++statistics_.promotedHit;
    }
    return entry;
}

bool SegmentedLru::insert(const void* entry) {
    if (find(entry, false)) {
        countWriteHit();
        return false;
    }
    takeBack(statistics_.readMiss);
    ++statistics_.writeMiss;
    const Index slot = freeProbationSlot();
    const std::uint64_t hash = operations_.hash(entry);
    occupy(slot, {.entry = operations_.clone(entry), .hash = hash, .hits = 1});
    return true;
}

void SegmentedLru::erase(const void* sought) {
    if (const Index slot = search(sought); slot != kNone) operations_.destroy(vacate(slot).entry);
}

void SegmentedLru::clear() noexcept {
    for (Slot& slot : slots_) {
        if (slot.entry) operations_.destroy(std::exchange(slot.entry, nullptr));
    }
    std::fill(buckets_.begin(), buckets_.end(), kNone);
}

void SegmentedLru::countWriteHit() noexcept {
    takeBack(statistics_.readHit);
    ++statistics_.writeHit;
}

SegmentedLru::Index& SegmentedLru::bucketOf(std::uint64_t hash) noexcept {
    // The low bits of an ELF hash depend on the last few bytes, which most URIs share; mixing brings in the rest.
    return buckets_[mix(hash, 0) >> (64 - std::countr_zero(segmentSize_))];
}

bool SegmentedLru::holds(Index slot, const void* sought) const {
    return slots_[slot].entry && operations_.sameKey(sought, slots_[slot].entry);
}

SegmentedLru::Index SegmentedLru::search(const void* sought) {
    const std::uint64_t hash = operations_.hash(sought);
    Index slot = bucketOf(hash);
    while (slot != kNone && !(slots_[slot].hash == hash && holds(slot, sought))) slot = slots_[slot].nextInBucket;
    return slot;
}

void SegmentedLru::makeNewest(Index slot) noexcept {
    Index& oldest = oldestBeside(slot);
    Slot& moved = slots_[slot];
    if (slot == oldest) {
        oldest = moved.newer;
        return;
    }
    slots_[moved.newer].older = moved.older;
    slots_[moved.older].newer = moved.newer;
    moved.newer = oldest;
    moved.older = slots_[oldest].older;
    slots_[moved.older].newer = slot;
    slots_[oldest].older = slot;
}

void SegmentedLru::occupy(Index slot, const Slot& content) noexcept {
    Slot& target = slots_[slot];
    target.entry = content.entry;
    target.hash = content.hash;
    target.hits = content.hits;
    target.nextInBucket = std::exchange(bucketOf(content.hash), slot);
    makeNewest(slot);
}

// The slot becomes its segment's oldest, so the oldest is free whenever any is. The caller now owns the entry.
SegmentedLru::Slot SegmentedLru::vacate(Index slot) noexcept {
    const Slot content = slots_[slot];
    Index* link = &bucketOf(content.hash);
    while (*link != slot) link = &slots_[*link].nextInBucket;
    *link = content.nextInBucket;
    slots_[slot].entry = nullptr;
    makeNewest(slot);
    oldestBeside(slot) = slot;
    return content;
}

SegmentedLru::Index SegmentedLru::freeProbationSlot() {
    const Index victim = oldestOnProbation_;
    if (void* const entry = slots_[victim].entry) {
        if (operations_.valid(entry)) ++statistics_.lost;
        operations_.destroy(vacate(victim).entry);
    }
    return victim;
}

void SegmentedLru::hit(Index slot) {
    makeNewest(slot);
    if (++slots_[slot].hits > threshold_ && !isProtected(slot)) promote(slot);
}

// The slot is the newest on probation, so making room for a demoted entry cannot evict it.
void SegmentedLru::promote(Index slot) {
    const Index target = oldestProtected_;
    if (slots_[target].entry) {
        const Index refuge = freeProbationSlot();
        Slot demoted = vacate(target);
        demoted.hits = 1;
        occupy(refuge, demoted);
    }
    occupy(target, vacate(slot));
    ++statistics_.promotedEvent;
}

}  // namespace zov
