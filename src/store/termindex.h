// Entries found by the terms that they are filed under, for the stores that keep their items in a list.
#pragma once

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

/// Finds entries by the terms that they are filed under. It is built when it is first asked.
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
        if (const auto* bucket = find(term)) {
            for (const auto& filed : *bucket) {
                if (accepts(filed.second)) return filed.second;
            }
        }
        return nullptr;
    }
    Selection<Entry> anyOf(const Terms& terms) {
        Bucket merged;
        for (const std::string& term : terms) {
            if (const auto* bucket = find(term)) merged.insert(bucket->begin(), bucket->end());
        }
        Selection<Entry> selected;
        for (const auto& filed : merged) selected.push_back(filed.second);
        return selected;
    }

    void add(const Entry& entry) {
        if (buckets_) file(*buckets_, entry);
    }
    void remove(const Entry& entry) {
        if (!buckets_) return;
        for (const std::string& term : termsOf_(entry)) {
            Bucket& bucket = (*buckets_)[term];
            bucket.erase(entry.order);
            if (bucket.empty()) buckets_->erase(term);
        }
    }
    void clear() noexcept { buckets_.reset(); }

private:
    using Bucket = std::map<unsigned long, const Entry*>;
    using Buckets = std::unordered_map<std::string, Bucket>;

    void file(Buckets& buckets, const Entry& entry) const {
        for (std::string& term : termsOf_(entry)) buckets[std::move(term)].emplace(entry.order, &entry);
    }
    const Bucket* find(const std::string& term) {
        if (!buckets_) {
            Buckets built;
            for (const auto& listed : entries_) file(built, listed.second);
            buckets_ = std::move(built);
        }
        const auto found = buckets_->find(term);
        return found == buckets_->end() ? nullptr : &found->second;
    }

    const Entries<Entry>& entries_;
    Terms (*termsOf_)(const Entry&);
    std::optional<Buckets> buckets_;
};

}  // namespace zov
