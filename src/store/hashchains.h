// Values by a hash of something that each stands for: the one table under the indexes of the list stores.
#pragma once

#include "internal/runtime/hashmix.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zov {

/// Files values under hashes. Several values may have one hash, and the caller compares the items that they stand for.
///
/// Each slot of an open table holds one hash with the latest value filed under it, and links to the values filed
/// before it under the same hash, which lie in a second array, so that a hash that many values share costs no longer
/// probes. A look-up of a hash that one value has reads the line of its slot alone, which matters once the table is
/// larger than the cache. Building it allocates two arrays, not an object per value.
template <class Value>
class HashChainsOf {
    // A value is copied between a slot and the second array, and a copy that failed would lose one.
    static_assert(std::is_trivially_copyable_v<Value>);

public:
    struct Filing {
        std::size_t hash;
        Value value;
    };

    /// The values filed.
    std::size_t size() const { return size_; }
    void clear() noexcept;
    /// The filings, in their order, in place of what it held. Throws what allocation throws, and then holds what it
    /// held.
    void assign(const std::vector<Filing>& filings);
    /// Throws what allocation throws, and then holds what it held.
    void add(std::size_t hash, Value value);
    /// Removes the latest value under the hash that `matches` accepts; whether there was one.
    template <class Match>
    bool remove(std::size_t hash, Match matches);
    /// In the order in which they were filed.
    std::vector<Value> valuesOf(std::size_t hash) const;
    /// Calls `visit` with the values, the latest first, until it returns true; whether it did.
    template <class Visit>
    bool anyOf(std::size_t hash, Visit visit) const {
        if (slots_.empty()) return false;
        const Slot& slot = slots_[slotOf(hash)];
        if (slot.earlier == kVacant) return false;
        if (visit(slot.value)) return true;
        for (std::uint32_t link = slot.earlier; link != kNone; link = earlier_[link - 1].earlier) {
            if (visit(earlier_[link - 1].value)) return true;
        }
        return false;
    }

private:
    /// A link is a position in `earlier_` plus one; a vacant slot has no hash.
    static constexpr std::uint32_t kNone = 0;
    static constexpr std::uint32_t kVacant = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kMostEarlier = kVacant - 1;

    struct Slot {
        std::size_t hash = 0;
        Value value{};
        std::uint32_t earlier = kVacant;
    };
    /// A value filed before the latest of its hash; a free one links to the free one before it.
    struct Earlier {
        Value value;
        std::uint32_t earlier;
    };

    /// At most half full, so that a probe ends soon at a vacant slot.
    static std::size_t slotsFor(std::size_t hashes) {
        std::size_t slots = 16;
        while (slots < 2 * hashes) slots *= 2;
        return slots;
    }
    // A caller may file hashes of its own, which may share their low bits.
    std::size_t home(std::size_t hash) const { return mix(hash, 0) & (slots_.size() - 1); }
    /// The slot of the hash, or the vacant one where it would go.
    std::size_t slotOf(std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = home(hash);; slot = (slot + 1) & mask) {
            if (slots_[slot].earlier == kVacant || slots_[slot].hash == hash) return slot;
        }
    }
    /// Takes a place in `earlier_` for the value, from the free ones first.
    std::uint32_t keep(Value value, std::uint32_t earlier);
    void release(std::uint32_t link) noexcept;
    void rehash(std::size_t slots);
    void vacate(std::size_t slot) noexcept;

    std::vector<Slot> slots_;
    std::vector<Earlier> earlier_;
    std::uint32_t free_ = kNone;
    std::size_t hashes_ = 0;  ///< The slots in use.
    std::size_t size_ = 0;
};

template <class Value>
void HashChainsOf<Value>::clear() noexcept {
    slots_.clear();
    earlier_.clear();
    free_ = kNone;
    hashes_ = size_ = 0;
}

template <class Value>
void HashChainsOf<Value>::assign(const std::vector<Filing>& filings) {
    HashChainsOf built;
    // As many slots as there would be for distinct hashes, so that the table has its final size before anything is
    // filed in it.
    built.slots_.resize(slotsFor(filings.size() + 1));
    // A table larger than the cache misses it on nearly every filing. Asking for the slots a few filings ahead lets
    // those misses overlap.
    constexpr std::size_t kAhead = 8;
    for (std::size_t at = 0; at < filings.size(); ++at) {
        if (at + kAhead < filings.size()) __builtin_prefetch(&built.slots_[built.home(filings[at + kAhead].hash)]);
        built.add(filings[at].hash, filings[at].value);
    }
    *this = std::move(built);
}

template <class Value>
void HashChainsOf<Value>::add(std::size_t hash, Value value) {
    if (2 * (hashes_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    Slot& slot = slots_[slotOf(hash)];
    if (slot.earlier == kVacant) {
        slot = {hash, std::move(value), kNone};
        ++hashes_;
    } else {
        // The latest value stays in the slot, and the one that it was moves to the second array.
        slot.earlier = keep(std::move(slot.value), slot.earlier);
        slot.value = std::move(value);
    }
    ++size_;
}

template <class Value>
std::uint32_t HashChainsOf<Value>::keep(Value value, std::uint32_t earlier) {
    if (free_ != kNone) {
        const std::uint32_t link = free_;
        free_ = earlier_[link - 1].earlier;
        earlier_[link - 1] = {std::move(value), earlier};
        return link;
    }
    if (earlier_.size() >= kMostEarlier) throw std::length_error("too many values under one hash");
    earlier_.push_back({std::move(value), earlier});
    return static_cast<std::uint32_t>(earlier_.size());
}

template <class Value>
void HashChainsOf<Value>::release(std::uint32_t link) noexcept {
    earlier_[link - 1].earlier = free_;
    free_ = link;
}

template <class Value>
template <class Match>
bool HashChainsOf<Value>::remove(std::size_t hash, Match matches) {
    if (slots_.empty()) return false;
    const std::size_t at = slotOf(hash);
    Slot& slot = slots_[at];
    if (slot.earlier == kVacant) return false;
    if (matches(std::as_const(slot.value))) {
        if (slot.earlier == kNone) {
            vacate(at);
            --hashes_;
        } else {
            const std::uint32_t link = slot.earlier;
            slot.value = std::move(earlier_[link - 1].value);
            slot.earlier = earlier_[link - 1].earlier;
            release(link);
        }
        --size_;
        return true;
    }
    std::uint32_t* link = &slot.earlier;
    while (*link != kNone && !matches(std::as_const(earlier_[*link - 1].value))) link = &earlier_[*link - 1].earlier;
    if (*link == kNone) return false;
    const std::uint32_t found = *link;
    *link = earlier_[found - 1].earlier;
    release(found);
    --size_;
    return true;
}

template <class Value>
std::vector<Value> HashChainsOf<Value>::valuesOf(std::size_t hash) const {
    std::vector<Value> values;
    anyOf(hash, [&](const Value& value) {
        values.push_back(value);
        return false;
    });
    std::reverse(values.begin(), values.end());
    return values;
}

template <class Value>
void HashChainsOf<Value>::rehash(std::size_t slots) {
    std::vector<Slot> fresh(slots);
    fresh.swap(slots_);
    for (Slot& slot : fresh) {
        if (slot.earlier != kVacant) slots_[slotOf(slot.hash)] = std::move(slot);
    }
}

// Moves back the slots after it that a probe would no longer reach, as a probe stops at a vacant slot.
template <class Value>
void HashChainsOf<Value>::vacate(std::size_t slot) noexcept {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (slot + 1) & mask; slots_[next].earlier != kVacant; next = (next + 1) & mask) {
        const std::size_t wanted = home(slots_[next].hash);
        const bool reachable = slot <= next ? (slot < wanted && wanted <= next) : (slot < wanted || wanted <= next);
        if (reachable) continue;
        slots_[slot] = std::move(slots_[next]);
        slot = next;
    }
    slots_[slot] = Slot();
}

/// Values that are the positions of a list.
using HashChains = HashChainsOf<std::uint32_t>;

}  // namespace zov
