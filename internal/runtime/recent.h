// The entries used last, within bounds in number and in bytes: the one cache that the library's back ends build their
// caches of decoded or derived material on. It is not installed.
//
// Nothing empties one but its end. Entries leave only as the least recently used, when keeping another would pass a
// bound, or when another value takes their name; so a cache's owner is also what decides how long it holds anything.
// The caches built on it, each with its bounds beside its declaration, and repeated for callers in
// docs/threads-and-ownership.md:
//   - each OpenSSL provider's imported keys and verdicts (backends/openssl/caches.h): they end with the provider;
//   - each validator's recent certificates (backends/validation/recentcertificates.h): they end with the validator;
//   - the validation back end's memo of CRL facts (backends/validation/crl.cpp), 64 CRLs and 256 MiB, shared by every
//     validation of the process: it ends with the process, since a back end once loaded stays mapped; and beside each
//     CRL's facts the verdicts on its signature, for 16 keys, and the buffers that lend its entries, 8 of them, which
//     end with the facts.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zov {

/// Eight octets of length, most significant first, which go before each part of a name whose length varies, so that
/// no two lists of parts make one name.
inline std::array<unsigned char, 8> lengthPrefix(std::span<const unsigned char> part) noexcept {
    std::array<unsigned char, 8> length{};
    for (std::size_t i = 0; i < length.size(); ++i) {
        length[i] = static_cast<unsigned char>(std::uint64_t{part.size()} >> (56 - 8 * i));
    }
    return length;
}

/// The entries used last, at most `maxEntries` and at most `maxBytes` as charged by keep(). It takes no lock: its
/// owner uses it on one thread at a time, or shares it as a SharedRecent.
template <class Value>
class Recent {
    struct Entry {
        std::string name;
        Value value;
        size_t bytes;
    };
    using Entries = std::list<Entry>;

public:
    /// Entries that left, for the caller to free where it chooses.
    using Dropped = Entries;

    Recent(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    std::optional<Value> find(std::string_view name) {
        const auto found = locate(name);
        if (found == entries_.end()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, found);
        return found->value;
    }

    /// Keeps the first value given for a name, and gives back what left to make room for it. A value charged more than
    /// the whole bound is not kept, and nothing leaves for it.
    Dropped keep(std::string name, Value value, size_t bytes) {
        Dropped dropped;
        if (bytes > maxBytes_ || locate(name) != entries_.end()) return dropped;
        entries_.push_front({std::move(name), std::move(value), bytes});
        bytes_ += bytes;
        if (indexed()) {
            index_.emplace(entries_.front().name, entries_.begin());
        } else if (entries_.size() > kUnindexed) {
            // Made aside, so that an index that runs out of memory half made is never taken for one that holds all.
            decltype(index_) made;
            made.reserve(entries_.size());
            for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) made.emplace(entry->name, entry);
            index_.swap(made);
        }
        while (entries_.size() > maxEntries_ || bytes_ > maxBytes_) {
            bytes_ -= entries_.back().bytes;
            if (indexed()) index_.erase(entries_.back().name);
            dropped.splice(dropped.begin(), entries_, std::prev(entries_.end()));
        }
        return dropped;
    }

    /// Keeps `value` under `name` as keep() does, in place of any value kept under that name, which leaves.
    Dropped replace(std::string name, Value value, size_t bytes) {
        Dropped dropped;
        if (const auto entry = locate(name); entry != entries_.end()) {
            bytes_ -= entry->bytes;
            if (indexed()) index_.erase(entry->name);
            dropped.splice(dropped.begin(), entries_, entry);
        }
        dropped.splice(dropped.end(), keep(std::move(name), std::move(value), bytes));
        return dropped;
    }

private:
    // So many entries are compared with a name one by one, whole, before the index is made: a comparison stops at the
    // first octet that differs, where the index hashes every octet of each name that it takes or looks for, and
    // allocates its buckets and a node for each entry. A cache that holds a few entries, such as a provider's keys in
    // a single validation, never pays for an index.
    static constexpr size_t kUnindexed = 8;

    /// Whether the index is made. It is made when the entries first number more than kUnindexed; from then until no
    /// entry is left it holds all of them, as keep() and replace() put in and take out each entry on both.
    bool indexed() const noexcept { return !index_.empty(); }

    /// The entry named `name`, or the end of the entries.
    typename Entries::iterator locate(std::string_view name) {
        if (!indexed()) {
            return std::find_if(entries_.begin(), entries_.end(),
                                [&](const Entry& entry) { return entry.name == name; });
        }
        const auto found = index_.find(name);
        return found == index_.end() ? entries_.end() : found->second;
    }

    const size_t maxEntries_;
    const size_t maxBytes_;
    Entries entries_;  ///< The most recently used first.
    /// Into the entries' names. By the standard hash of a text, whose codes the container keeps beside the entries;
    /// it would hash again on every probe with one that it takes for cheap, as it takes zov::hashBytes.
    std::unordered_map<std::string_view, typename Entries::iterator> index_;
    size_t bytes_ = 0;
};

/// A Recent that any number of threads share, behind one lock. What leaves it is freed after the lock is let go, so
/// that no thread waits while another frees.
template <class Value>
class SharedRecent {
public:
    SharedRecent(size_t maxEntries, size_t maxBytes) : recent_(maxEntries, maxBytes) {}

    std::optional<Value> find(std::string_view name) {
        const std::lock_guard held(lock_);
        return recent_.find(name);
    }

    /// As Recent::keep; a thread that made the same value at the same time leaves it.
    void keep(std::string name, Value value, size_t bytes) {
        typename Recent<Value>::Dropped dropped;
        const std::lock_guard held(lock_);
        dropped = recent_.keep(std::move(name), std::move(value), bytes);
    }

    /// As Recent::replace.
    void replace(std::string name, Value value, size_t bytes) {
        typename Recent<Value>::Dropped dropped;
        const std::lock_guard held(lock_);
        dropped = recent_.replace(std::move(name), std::move(value), bytes);
    }

private:
    std::mutex lock_;
    Recent<Value> recent_;
};

}  // namespace zov
