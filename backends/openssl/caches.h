// What checking signatures repeats, kept within bounds: public keys imported from their DER, and verdicts.
//
// A client or a gateway checks the same issuer's key on every certificate that it validates, and often the same
// certificates again. Both caches hold public material only, are shared by all threads, and forget the least recently
// used entries first. docs/threads-and-ownership.md gives their bounds.
#pragma once

#include "libcrypto.h"

#include <array>
#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zov::openssl {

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

/// What an imported key is read as. The same DER makes a different object for each.
enum class KeyKind : char { Rsa, RsaPss, Ec, Dsa };

/// The imported keys, by kind and whole SubjectPublicKeyInfo DER.
Recent<std::shared_ptr<void>>& importedKeys();
/// Each key is charged this many times its DER: the DER, OpenSSL's numbers and what it derives from them on first use,
/// such as RSA's Montgomery form.
inline constexpr size_t kKeyCharge = 4;

template <class T>
struct Imported {
    std::shared_ptr<T> key;
    bool seenBefore;  ///< Found among the recent keys, rather than imported just now.
};

/// `import()`, a std::shared_ptr<T>, made once for each public key in the SubjectPublicKeyInfo DER form while it stays
/// among the recent ones; other forms are imported each time. A key that `import` refuses is not kept.
template <class T, class Import>
Imported<T> importedOnce(KeyKind kind, const ZOVKRYKey& key, Import import) {
    if (key.getType() != ZOVKRYKey::TYPE_PUBLIC || key.getFormat() != ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER) {
        return {import(), false};
    }
    const Bytes der = key.getKeyBlob().bytes();
    std::string name(1, static_cast<char>(kind));
    name.append(reinterpret_cast<const char*>(der.data()), der.size());
    if (auto known = importedKeys().find(name)) return {std::static_pointer_cast<T>(*known), true};
    std::shared_ptr<T> made = import();
    importedKeys().keep(std::move(name), made, kKeyCharge * der.size());
    return {std::move(made), false};
}

/// SHA-256 over what a verdict stands for.
using VerdictName = std::array<unsigned char, 32>;

/// What a verdict stands for besides the signature and the signed octets: the scheme, with every setting that changes
/// its answer, and the key's whole DER, each after its length. Empty, so that no verdict is kept, for a key that was
/// not `seenBefore`, which includes every key in another form than SubjectPublicKeyInfo DER: a key used once would pay
/// for hashing what it checks, and fill the cache for nothing. Its verdicts are kept from its second use on.
std::string verdictScope(std::string_view scheme, const ZOVKRYKey& key, bool seenBefore);
/// SHA-256 over the scope, then the signature and the signed octets, each after its length, so that no two inputs
/// share a name.
VerdictName nameVerdict(std::string_view scope, Bytes signature, Bytes data);

/// Whether the signatures verified, by name.
std::optional<bool> knownVerdict(const VerdictName& name);
void keepVerdict(const VerdictName& name, bool verified);

}  // namespace zov::openssl
