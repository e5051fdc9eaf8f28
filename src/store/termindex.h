// Entries found by the terms that they are filed under, for the stores that keep their items in a list.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zov {

using Terms = std::vector<std::string>;
/// By their `order`, which each entry holds too.
template <class Entry>
using Entries = std::map<unsigned long, Entry>;
/// In the order of the entries. It stays valid while they do.
template <class Entry>
using Selection = std::vector<const Entry*>;

/// As an index hashes a term.
inline std::size_t hashOfTerm(std::string_view term) { return std::hash<std::string_view>()(term); }

/// Finds entries by the terms that they are filed under. It is built when it is first asked, and keeps no term: only
/// its hash, and each entry that is found under one is asked for its terms again, so that no other entry is taken for
/// it.
template <class Entry>
class Index {
public:
    /// Up to this many terms, the hashes of an entry's terms can be had without the terms.
    static constexpr std::size_t kMostHashes = 4;
    using Hashes = std::size_t[kMostHashes];

    Index(const Entries<Entry>& entries, Terms (*termsOf)(const Entry&)) : entries_(entries), termsOf_(termsOf) {}
    /// `hashesOf` fills in hashOfTerm() of each of the entry's terms, as termsOf would give them, and returns how many
    /// there are. It spares the building of every term when the index is built.
    Index(const Entries<Entry>& entries, Terms (*termsOf)(const Entry&),
          std::size_t (*hashesOf)(const Entry&, Hashes& hashes))
        : entries_(entries), termsOf_(termsOf), hashesOf_(hashesOf) {}

    /// Null if there is none.
    const Entry* first(const std::string& term) {
        return first(term, [](const Entry*) { return true; });
    }
    template <class Test>
    const Entry* first(const std::string& term, Test accepts) {
        for (const Entry* filed : find(term)) {
            if (accepts(filed)) return filed;
        }
        return nullptr;
    }
    /// Whether an entry that comes before `entry`, which is filed under `term`, is filed under it too and passes the
    /// test. Neither `entry` nor those after it are asked for their terms.
    template <class Test>
    bool anyBefore(const Entry& entry, const std::string& term, Test accepts) {
        bool found = false;
        filed().forEach(hashOfTerm(term), [&](const Entry* filed) {
            found = found || (filed->order < entry.order && isFiledUnder(*filed, term) && accepts(filed));
        });
        return found;
    }
    Selection<Entry> anyOf(const Terms& terms) {
        Selection<Entry> selected;
        for (const std::string& term : terms) std::ranges::copy(find(term), std::back_inserter(selected));
        return inOrder(std::move(selected));
    }

    void add(const Entry& entry) {
        if (filed_) file(*filed_, entry);
    }
    void remove(const Entry& entry) {
        if (!filed_) return;
        forEachHash(entry, [&](std::size_t hash) { filed_->remove(hash, &entry); });
    }
    void clear() noexcept { filed_.reset(); }

private:
    /// The entries by the hash of each of their terms. Open addressing with linear probing keeps a slot for each
    /// distinct hash, so that building it for many entries allocates nothing but for hashes that several share, and
    /// finding one touches a single run of slots.
    class Filed {
    public:
        explicit Filed(std::size_t expected) { slots_.resize(capacityFor(expected)); }

        /// A table larger than the cache misses it on nearly every insertion. Asking for the slots a few insertions
        /// ahead lets those misses overlap.
        void addAll(const std::vector<std::pair<std::size_t, const Entry*>>& filed) {
            constexpr std::size_t kAhead = 8;
            for (std::size_t i = 0; i < filed.size(); ++i) {
                if (i + kAhead < filed.size()) __builtin_prefetch(&slots_[home(filed[i + kAhead].first)]);
                add(filed[i].first, filed[i].second);
            }
        }

        void add(std::size_t hash, const Entry* entry) {
            if ((used_ + 1) * 4 > slots_.size() * 3) rehash(slots_.size() * 2);
            Slot& slot = slots_[probe(hash)];
            if (!slot.first) {
                slot.hash = hash;
                slot.first = entry;
                ++used_;
            } else {
                if (!slot.rest) slot.rest = std::make_unique<std::vector<const Entry*>>();
                slot.rest->push_back(entry);
            }
        }
        void remove(std::size_t hash, const Entry* entry) {
            const std::size_t at = probe(hash);
            Slot& slot = slots_[at];
            if (!slot.first) return;
            if (slot.first != entry) {
                if (!slot.rest) return;
                const auto found = std::find(slot.rest->begin(), slot.rest->end(), entry);
                if (found == slot.rest->end()) return;
                *found = slot.rest->back();
                slot.rest->pop_back();
            } else if (slot.rest && !slot.rest->empty()) {
                slot.first = slot.rest->back();
                slot.rest->pop_back();
            } else {
                vacate(at);
            }
        }
        /// In no particular order.
        template <class Visit>
        void forEach(std::size_t hash, Visit visit) const {
            const Slot& slot = slots_[probe(hash)];
            if (!slot.first) return;
            visit(slot.first);
            if (slot.rest) std::ranges::for_each(*slot.rest, visit);
        }

    private:
        struct Slot {
            std::size_t hash = 0;
            const Entry* first = nullptr;  // Null in a free slot.
            std::unique_ptr<std::vector<const Entry*>> rest;
        };

        // At most three quarters full.
        static std::size_t capacityFor(std::size_t count) {
            std::size_t capacity = 16;
            while (capacity * 3 < count * 4) capacity *= 2;
            return capacity;
        }
        std::size_t home(std::size_t hash) const { return (hash ^ (hash >> 29)) & (slots_.size() - 1); }
        /// The slot of the hash, or the free one where it would go.
        std::size_t probe(std::size_t hash) const {
            std::size_t at = home(hash);
            while (slots_[at].first && slots_[at].hash != hash) at = (at + 1) & (slots_.size() - 1);
            return at;
        }
        void rehash(std::size_t capacity) {
            std::vector<Slot> old(capacity);
            old.swap(slots_);
            for (Slot& slot : old) {
                if (slot.first) slots_[probe(slot.hash)] = std::move(slot);
            }
        }
        // Moves back the slots after it that would no longer be found, as a probe stops at a free slot.
        void vacate(std::size_t at) {
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t next = (at + 1) & mask; slots_[next].first; next = (next + 1) & mask) {
                const std::size_t wanted = home(slots_[next].hash);
                const bool reachable = at <= next ? (at < wanted && wanted <= next) : (at < wanted || wanted <= next);
                if (reachable) continue;
                slots_[at] = std::move(slots_[next]);
                at = next;
            }
            slots_[at] = Slot();
            --used_;
        }

        std::vector<Slot> slots_;
        std::size_t used_ = 0;
    };

    static Selection<Entry> inOrder(Selection<Entry> selection) {
        std::ranges::sort(selection, [](const Entry* a, const Entry* b) { return a->order < b->order; });
        selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
        return selection;
    }

    template <class Visit>
    void forEachHash(const Entry& entry, Visit visit) const {
        if (hashesOf_) {
            Hashes hashes;
            const std::size_t count = hashesOf_(entry, hashes);
            std::for_each(hashes, hashes + count, visit);
            return;
        }
        for (const std::string& term : termsOf_(entry)) visit(hashOfTerm(term));
    }
    void file(Filed& filed, const Entry& entry) const {
        forEachHash(entry, [&](std::size_t hash) { filed.add(hash, &entry); });
    }
    Filed& filed() {
        if (!filed_) {
            // The hashes first, so that the table has its final size before anything is filed in it.
            std::vector<std::pair<std::size_t, const Entry*>> hashes;
            hashes.reserve(entries_.size());
            for (const auto& listed : entries_) {
                forEachHash(listed.second, [&](std::size_t hash) { hashes.emplace_back(hash, &listed.second); });
            }
            Filed built(hashes.size());
            built.addAll(hashes);
            filed_.emplace(std::move(built));
        }
        return *filed_;
    }
    bool isFiledUnder(const Entry& entry, const std::string& term) const {
        const Terms terms = termsOf_(entry);
        return std::find(terms.begin(), terms.end(), term) != terms.end();
    }
    /// In the order of the entries.
    Selection<Entry> find(const std::string& term) {
        Selection<Entry> found;
        filed().forEach(hashOfTerm(term), [&](const Entry* filed) {
            if (isFiledUnder(*filed, term)) found.push_back(filed);
        });
        return inOrder(std::move(found));
    }

    const Entries<Entry>& entries_;
    Terms (*termsOf_)(const Entry&);
    std::size_t (*hashesOf_)(const Entry&, Hashes& hashes) = nullptr;
    std::optional<Filed> filed_;
};

}  // namespace zov
