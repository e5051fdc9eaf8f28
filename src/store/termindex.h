// Entries found by the terms that they are filed under, for the stores that keep their items in a list.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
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
    Index(const Entries<Entry>& entries, Terms (*termsOf)(const Entry&)) : entries_(entries), termsOf_(termsOf) {}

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
        for (const std::string& term : termsOf_(entry)) {
            const auto [begin, end] = filed_->equal_range(hashOf(term));
            const auto found = std::find_if(begin, end, [&](const auto& filed) { return filed.second == &entry; });
            if (found != end) filed_->erase(found);
        }
    }
    void clear() noexcept { filed_.reset(); }

private:
    using Filed = std::unordered_multimap<std::size_t, const Entry*>;

    static std::size_t hashOf(const std::string& term) { return std::hash<std::string>()(term); }
    static Selection<Entry> inOrder(Selection<Entry> selection) {
        std::ranges::sort(selection, [](const Entry* a, const Entry* b) { return a->order < b->order; });
        selection.erase(std::unique(selection.begin(), selection.end()), selection.end());
        return selection;
    }

    void file(Filed& filed, const Entry& entry) const {
        for (const std::string& term : termsOf_(entry)) filed.emplace(hashOf(term), &entry);
    }
    /// In the order of the entries.
    Selection<Entry> find(const std::string& term) {
        if (!filed_) {
            Filed built;
            built.reserve(entries_.size());
            for (const auto& listed : entries_) file(built, listed.second);
            filed_ = std::move(built);
        }
        Selection<Entry> found;
        const auto [begin, end] = filed_->equal_range(hashOf(term));
        for (auto filed = begin; filed != end; ++filed) {
            const Terms terms = termsOf_(*filed->second);
            if (std::find(terms.begin(), terms.end(), term) != terms.end()) found.push_back(filed->second);
        }
        return inOrder(std::move(found));
    }

    const Entries<Entry>& entries_;
    Terms (*termsOf_)(const Entry&);
    std::optional<Filed> filed_;
};

}  // namespace zov
