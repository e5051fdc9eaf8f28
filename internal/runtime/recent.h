// The entries used last, within bounds in number and in bytes: the one cache that the library's back ends build their
// caches of decoded or derived material on. It is not installed.
#pragma once

#include <atomic>
#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zov {

/// The entries used last, at most `maxEntries` and at most `maxBytes` as charged by keep(), behind one lock.
template <class Value>
class Recent {
public:
    Recent(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    std::optional<Value> find(std::string_view name) {
        const std::lock_guard held(lock_);
        const auto found = index_.find(name);
        if (found == index_.end()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->value;
    }

    /// Keeps the first value given for a name; a thread that made the same value at the same time leaves it.
    void keep(std::string name, Value value, size_t bytes) {
        if (bytes > maxBytes_) return;
        std::list<Entry> dropped;
        const std::lock_guard held(lock_);
        if (index_.contains(name)) return;
        entries_.push_front({std::move(name), std::move(value), bytes});
        index_.emplace(entries_.front().name, entries_.begin());
        bytes_ += bytes;
        while (entries_.size() > maxEntries_ || bytes_ > maxBytes_) {
            bytes_ -= entries_.back().bytes;
            index_.erase(entries_.back().name);
            // The values are freed after the lock is let go.
            dropped.splice(dropped.begin(), entries_, std::prev(entries_.end()));
        }
        count_.store(entries_.size(), std::memory_order_relaxed);
    }

    /// Forgets every entry, without taking the lock when there is none. One kept meanwhile may stay.
    void clear() {
        if (count_.load(std::memory_order_relaxed) == 0) return;
        std::list<Entry> dropped;
        const std::lock_guard held(lock_);
        index_.clear();
        dropped.swap(entries_);
        bytes_ = 0;
        count_.store(0, std::memory_order_relaxed);
    }

private:
    struct Entry {
        std::string name;
        Value value;
        size_t bytes;
    };

    const size_t maxEntries_;
    const size_t maxBytes_;
    std::mutex lock_;
    std::list<Entry> entries_;  ///< The most recently used first.
    std::unordered_map<std::string_view, typename std::list<Entry>::iterator> index_;  ///< Into the entries' names.
    size_t bytes_ = 0;
    std::atomic<size_t> count_{0};  ///< The entries' number, for clear() to read without the lock.
};

}  // namespace zov
