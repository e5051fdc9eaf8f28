// Numbered nodes by a hash of something that each stands for: the one table under the indexes of the list stores.
#pragma once

#include "runtime/hashmix.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zov {

/// As an index hashes a term.
inline std::size_t hashOfTerm(std::string_view term) { return std::hash<std::string_view>()(term); }

/// What a node carries where its number tells the caller all.
struct NoValue {};

/// Files numbers under hashes, each with a value. Node n is the nth one filed, unless one was removed before: add()
/// gives out the number of the latest removed node first, so that a table that as many nodes leave as join does not
/// grow.
///
/// A slot of an open table holds the latest node of one hash, and each node links to the one filed before it under the
/// same hash, so that a hash that many nodes share costs no longer probes. Building it allocates two arrays, not an
/// object per node. A node keeps its hash and its value beside its link, so that a look-up in a table larger than the
/// cache reads a line for the slot and about one for each node of its chain, rather than one in each of three arrays.
///
/// Several values may have one hash: the caller compares the items themselves.
template <class Value>
class HashChainsOf {
    // A node that is given out again is assigned its value after its number has left the free list.
    static_assert(std::is_nothrow_move_assignable_v<Value>);

public:
    struct Filing {
        std::size_t hash;
        [[no_unique_address]] Value value{};
    };

    /// The numbers given out, in use or free.
    std::size_t size() const { return nodes_.size(); }
    void clear() noexcept;
    /// Nodes 0 to n - 1 under the n hashes, in place of what it held. Throws what allocation throws, and then holds
    /// what it held.
    void assign(const std::vector<Filing>& filings);
    /// Files a node and gives its number. Throws what allocation throws, and then holds what it held.
    std::uint32_t add(std::size_t hash, Value value = {});
    /// Removes the latest node under the hash that `matches` accepts, and frees its number; whether there was one.
    template <class Match>
    bool remove(std::size_t hash, Match matches);
    /// What node `node`, which is in use, was filed with.
    const Value& valueOf(unsigned long node) const { return nodes_[node].filing.value; }
    /// In the order in which they were filed.
    std::vector<unsigned long> positionsOf(std::size_t hash) const;
    /// Calls `visit` with the nodes, the latest first, until it returns true; whether it did.
    template <class Visit>
    bool anyOf(std::size_t hash, Visit visit) const {
        if (slots_.empty()) return false;
        for (std::uint32_t link = slots_[slotOf(hash)]; link != kNone; link = nodes_[link - 1].earlier) {
            if (visit(static_cast<unsigned long>(link - 1))) return true;
        }
        return false;
    }

private:
    /// A link is a node's number plus one.
    static constexpr std::uint32_t kNone = 0;
    static constexpr std::size_t kMostNodes = std::numeric_limits<std::uint32_t>::max() - 1;

    struct Node {
        Filing filing;
        /// The node filed before it under the same hash; for a free node, the free one before it.
        std::uint32_t earlier;
    };

    /// At most half full, so that a probe ends soon at an empty slot.
    static std::size_t slotsFor(std::size_t nodes) {
        std::size_t slots = 16;
        while (slots < 2 * nodes) slots *= 2;
        return slots;
    }
    std::size_t hashOf(std::uint32_t link) const { return nodes_[link - 1].filing.hash; }
    // std::hash of an integer may be the integer itself, and the hashes that are filed may share their low bits.
    std::size_t home(std::size_t hash) const { return mix(hash, 0) & (slots_.size() - 1); }
    /// The slot of the hash's chain, or the empty one where it would start.
    std::size_t slotOf(std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = home(hash);; slot = (slot + 1) & mask) {
            const std::uint32_t link = slots_[slot];
            if (link == kNone || hashOf(link) == hash) return slot;
        }
    }
    /// Files the node as the latest of its hash's chain; its slot must be free of other hashes.
    void link(std::uint32_t node) {
        std::uint32_t& slot = slots_[slotOf(nodes_[node].filing.hash)];
        nodes_[node].earlier = slot;
        slot = node + 1;
    }
    void rehash(std::size_t slots);
    void vacate(std::size_t slot);

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> slots_;
    std::uint32_t free_ = kNone;
};

/// Nodes whose numbers are the positions of a list.
using HashChains = HashChainsOf<NoValue>;

template <class Value>
void HashChainsOf<Value>::clear() noexcept {
    nodes_.clear();
    slots_.clear();
    free_ = kNone;
}

template <class Value>
void HashChainsOf<Value>::assign(const std::vector<Filing>& filings) {
    if (filings.size() > kMostNodes) throw std::length_error("too many nodes");
    HashChainsOf built;
    built.slots_.resize(slotsFor(filings.size() + 1), kNone);
    built.nodes_.reserve(filings.size());
    for (const Filing& filing : filings) built.nodes_.push_back({filing, kNone});
    // A table larger than the cache misses it on nearly every node. Asking for the slots a few nodes ahead lets those
    // misses overlap.
    constexpr std::size_t kAhead = 8;
    const std::size_t count = built.nodes_.size();
    for (std::size_t node = 0; node < count; ++node) {
        if (node + kAhead < count) __builtin_prefetch(&built.slots_[built.home(filings[node + kAhead].hash)]);
        built.link(static_cast<std::uint32_t>(node));
    }
    *this = std::move(built);
}

template <class Value>
std::uint32_t HashChainsOf<Value>::add(std::size_t hash, Value value) {
    if (free_ != kNone) {
        const std::uint32_t node = free_ - 1;
        free_ = nodes_[node].earlier;
        nodes_[node].filing = {hash, std::move(value)};
        link(node);
        return node;
    }
    if (nodes_.size() >= kMostNodes) throw std::length_error("too many nodes");
    if (2 * (nodes_.size() + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
    nodes_.push_back({{hash, std::move(value)}, kNone});
    const auto node = static_cast<std::uint32_t>(nodes_.size() - 1);
    link(node);
    return node;
}

template <class Value>
template <class Match>
bool HashChainsOf<Value>::remove(std::size_t hash, Match matches) {
    if (slots_.empty()) return false;
    const std::size_t slot = slotOf(hash);
    std::uint32_t* link = &slots_[slot];
    while (*link != kNone && !matches(static_cast<unsigned long>(*link - 1))) link = &nodes_[*link - 1].earlier;
    if (*link == kNone) return false;
    const std::uint32_t node = *link - 1;
    *link = nodes_[node].earlier;
    nodes_[node].earlier = free_;
    free_ = node + 1;
    if (slots_[slot] == kNone) vacate(slot);
    return true;
}

template <class Value>
std::vector<unsigned long> HashChainsOf<Value>::positionsOf(std::size_t hash) const {
    std::vector<unsigned long> positions;
    anyOf(hash, [&](unsigned long at) {
        positions.push_back(at);
        return false;
    });
    std::reverse(positions.begin(), positions.end());
    return positions;
}

template <class Value>
void HashChainsOf<Value>::rehash(std::size_t slots) {
    // Only the latest node of each hash is in a slot, and the table keeps the order of the chains.
    std::vector<std::uint32_t> fresh(slots, kNone);
    fresh.swap(slots_);
    for (const std::uint32_t link : fresh) {
        if (link != kNone) slots_[slotOf(hashOf(link))] = link;
    }
}

// Moves back the slots after it that a probe would no longer reach, as a probe stops at an empty slot.
template <class Value>
void HashChainsOf<Value>::vacate(std::size_t slot) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t next = (slot + 1) & mask; slots_[next] != kNone; next = (next + 1) & mask) {
        const std::size_t wanted = home(hashOf(slots_[next]));
        const bool reachable = slot <= next ? (slot < wanted && wanted <= next) : (slot < wanted || wanted <= next);
        if (reachable) continue;
        slots_[slot] = slots_[next];
        slot = next;
    }
    slots_[slot] = kNone;
}

}  // namespace zov
