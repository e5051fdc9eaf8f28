// Positions in a list by a hash of something that each item has, for the lists that PEM and PKCS #7 stores read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace zov::pem {

/// Entry n is filed under the nth hash added. A slot of an open table holds the latest position of one hash, and each
/// position links to the one before it with the same hash, so that a hash that many items share costs no longer
/// probes. Building it allocates a few arrays, not a node per item.
///
/// Several values may have one hash: the caller compares the items themselves.
class HashChains {
public:
    size_t size() const { return hashes_.size(); }
    void clear() noexcept;
    void reserve(size_t count);
    /// Files the next position. Throws what allocation throws, and then holds what it held.
    void add(size_t hash);
    /// In ascending order.
    std::vector<unsigned long> positionsOf(size_t hash) const;
    /// Calls `visit` with the positions, in descending order, until it returns true; whether it did.
    template <class Visit>
    bool anyOf(size_t hash, Visit visit) const {
        if (slots_.empty()) return false;
        for (uint32_t link = slots_[slotOf(hash)]; link != kNone; link = earlier_[link - 1]) {
            if (visit(static_cast<unsigned long>(link - 1))) return true;
        }
        return false;
    }

private:
    /// A link is a position plus one.
    static constexpr uint32_t kNone = 0;

    /// The slot of the hash's chain, or the empty one where it would start.
    size_t slotOf(size_t hash) const;
    void rehash(size_t slots);

    std::vector<size_t> hashes_;
    std::vector<uint32_t> earlier_;
    std::vector<uint32_t> slots_;
};

namespace detail {

// std::hash of an integer may be the integer itself, and the hashes that are filed may share their low bits.
inline size_t mixed(size_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return hash;
}

}  // namespace detail

inline void HashChains::clear() noexcept {
    hashes_.clear();
    earlier_.clear();
    slots_.clear();
}

inline void HashChains::reserve(size_t count) {
    hashes_.reserve(count);
    earlier_.reserve(count);
}

inline void HashChains::add(size_t hash) {
    if (hashes_.size() >= std::numeric_limits<uint32_t>::max() - 1) throw std::length_error("too many positions");
    // At most half full, so that a probe ends soon at an empty slot.
    if (2 * (hashes_.size() + 1) > slots_.size()) rehash(std::max<size_t>(16, 2 * slots_.size()));
    hashes_.push_back(hash);
    try {
        earlier_.push_back(kNone);
    } catch (...) {
        hashes_.pop_back();
        throw;
    }
    uint32_t& slot = slots_[slotOf(hash)];
    earlier_.back() = slot;
    slot = static_cast<uint32_t>(hashes_.size());
}

inline std::vector<unsigned long> HashChains::positionsOf(size_t hash) const {
    std::vector<unsigned long> positions;
    anyOf(hash, [&](unsigned long at) {
        positions.push_back(at);
        return false;
    });
    std::reverse(positions.begin(), positions.end());
    return positions;
}

inline size_t HashChains::slotOf(size_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = detail::mixed(hash) & mask;; slot = (slot + 1) & mask) {
        const uint32_t link = slots_[slot];
        if (link == kNone || hashes_[link - 1] == hash) return slot;
    }
}

inline void HashChains::rehash(size_t slots) {
    // Only the latest position of each hash is in a slot, and the table keeps the order of the chains.
    std::vector<uint32_t> fresh(slots, kNone);
    fresh.swap(slots_);
    for (const uint32_t link : fresh) {
        if (link != kNone) slots_[slotOf(hashes_[link - 1])] = link;
    }
}

}  // namespace zov::pem
