// Entries found by the terms that they are filed under, for the stores that keep their items in a list.
#pragma once

#include "store/hashchains.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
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

/// Finds entries by the terms that they are filed under. It is built when it is first asked, and keeps no term: only
/// its hash, and each entry that is found under one is asked for its terms again, so that no other entry is taken for
/// it.
template <class Entry>
class Index {
public:
    /// Up to this many terms, the hashes of an entry's terms can be had without the terms.
    static constexpr std::size_t kMostHashes = 4;
    using Hashes = std::size_t[kMostHashes];

    /// `hashesOf` fills in hashBytes() of each of the entry's terms, as termsOf would give them, and returns how many
    /// there are. It spares the building of every term when the index is built. `isFiledUnder` tells whether the term
    /// is among those that termsOf would give, without building them, as a find asks it of each entry under the
    /// term's hash. Either may be null.
    Index(const Entries<Entry>& entries, Terms (*termsOf)(const Entry&),
          std::size_t (*hashesOf)(const Entry&, Hashes& hashes) = nullptr,
          bool (*isFiledUnder)(const Entry&, std::string_view term) = nullptr)
        : entries_(entries), termsOf_(termsOf), hashesOf_(hashesOf), isFiledUnder_(isFiledUnder) {}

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
        forEach(filed(), hashBytes(term), [&](const Entry* filed) {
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
        forEachHash(entry, [&](std::size_t hash) {
            filed_->remove(hash, [&](const Entry* filed) { return filed == &entry; });
        });
    }
    void clear() noexcept { filed_.reset(); }

private:
    /// Each entry under the hash of each of its terms.
    using Filed = HashChainsOf<const Entry*>;

    /// In no particular order.
    template <class Visit>
    static void forEach(const Filed& filed, std::size_t hash, Visit visit) {
        filed.anyOf(hash, [&](const Entry* entry) {
            visit(entry);
            return false;
        });
    }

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
        for (const std::string& term : termsOf_(entry)) visit(hashBytes(term));
    }
    void file(Filed& filed, const Entry& entry) const {
        forEachHash(entry, [&](std::size_t hash) { filed.add(hash, &entry); });
    }
    Filed& filed() {
        if (!filed_) {
            // The hashes first, so that the table has its final size before anything is filed in it.
            std::vector<typename Filed::Filing> filings;
            filings.reserve(entries_.size());
            for (const auto& listed : entries_) {
                forEachHash(listed.second, [&](std::size_t hash) { filings.push_back({hash, &listed.second}); });
            }
            auto built = std::make_unique<Filed>();
            built->assign(filings);
            filed_ = std::move(built);
        }
        return *filed_;
    }
    bool isFiledUnder(const Entry& entry, const std::string& term) const {
        if (isFiledUnder_) return isFiledUnder_(entry, term);
        const Terms terms = termsOf_(entry);
        return std::find(terms.begin(), terms.end(), term) != terms.end();
    }
    /// In the order of the entries.
    Selection<Entry> find(const std::string& term) {
        Selection<Entry> found;
        forEach(filed(), hashBytes(term), [&](const Entry* filed) {
            if (isFiledUnder(*filed, term)) found.push_back(filed);
        });
        return inOrder(std::move(found));
    }

    const Entries<Entry>& entries_;
    Terms (*termsOf_)(const Entry&);
    std::size_t (*hashesOf_)(const Entry&, Hashes& hashes);
    bool (*isFiledUnder_)(const Entry&, std::string_view term);
    /// Apart, as a store holds many indexes that no question has needed.
    std::unique_ptr<Filed> filed_;
};

}  // namespace zov
