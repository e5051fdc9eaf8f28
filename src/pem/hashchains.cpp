// Positions by hash in an open table with chains through the positions.
#include "pem/hashchains.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace zov::pem {
namespace {

// std::hash of an integer may be the integer itself, and the hashes that are filed may share their low bits.
size_t mixed(size_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return hash;
}

}  // namespace

void HashChains::clear() noexcept {
    hashes_.clear();
    earlier_.clear();
    slots_.clear();
}

void HashChains::reserve(size_t count) {
    hashes_.reserve(count);
    earlier_.reserve(count);
}

void HashChains::add(size_t hash) {
    if (hashes_.size() >= std::numeric_limits<uint32_t>::max() - 1) throw std::length_error("too many positions");
    // At most half full, so that a probe ends soon at an empty slot.
    if (2 * (hashes_.size() + 1) > slots_.size()) rehash(std::max<size_t>(16, 2 * slots_.size()));
    const auto link = static_cast<uint32_t>(hashes_.size() + 1);
    hashes_.push_back(hash);
    uint32_t& slot = slots_[slotOf(hash)];
    earlier_.push_back(slot);
    slot = link;
}

std::vector<unsigned long> HashChains::positionsOf(size_t hash) const {
    std::vector<unsigned long> positions;
    anyOf(hash, [&](unsigned long at) {
        positions.push_back(at);
        return false;
    });
    std::reverse(positions.begin(), positions.end());
    return positions;
}

size_t HashChains::slotOf(size_t hash) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = mixed(hash) & mask;; slot = (slot + 1) & mask) {
        const uint32_t link = slots_[slot];
        if (link == kNone || hashes_[link - 1] == hash) return slot;
    }
}

void HashChains::rehash(size_t slots) {
    // Only the latest position of each hash is in a slot, and the table keeps the order of the chains.
    std::vector<uint32_t> fresh(slots, kNone);
    fresh.swap(slots_);
    for (const uint32_t link : fresh) {
        if (link != kNone) slots_[slotOf(hashes_[link - 1])] = link;
    }
}

}  // namespace zov::pem
