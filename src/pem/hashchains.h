// Positions in a list by a hash of something that each item has, for the lists that PEM and PKCS #7 stores read.
#pragma once

#include <cstddef>
#include <cstdint>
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
    /// Files the next position. Throws what allocation throws, after which the table must be cleared.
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

}  // namespace zov::pem
