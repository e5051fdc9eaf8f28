// What checking signatures repeats, kept within bounds by each provider: public keys imported from their DER, and
// verdicts.
//
// A client or a gateway checks the same issuer's key on every certificate that it validates, and often the same
// certificates again. The caches hold public material only. A provider makes its own when it is made, a duplicate
// included, and every thread that uses it shares them; they end with the provider and the last algorithm object that
// it made. Nothing else empties them: entries leave as the least recently used, when a bound is reached. The bounds
// are below, and docs/threads-and-ownership.md repeats them for callers.
#pragma once

#include "internal/runtime/recent.h"
#include "libcrypto.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zov::openssl {

/// What an imported key is read as. The same DER makes a different object for each.
enum class KeyKind : char { Rsa, RsaPss, Ec, Dsa };

/// A SHA-256 digest.
using Digest = std::array<unsigned char, 32>;
/// SHA-256 over `octets`.
Digest sha256(Bytes octets);

/// SHA-256 over what a verdict stands for.
using VerdictName = Digest;

/// What an imported key among the recent ones keeps beside its handle: the SHA-256 of its DER, which stands for the
/// DER in the names of the key's verdicts. The digest waits for the key's second use, when its verdicts begin to be
/// kept, so that a key used once costs no hashing; then it is made once, by whichever thread asks first.
class KeptKey {
public:
    virtual ~KeptKey() = default;

    /// The SHA-256 of `der`, which must be the DER that the key was imported from, as its name among the keys says.
    const Digest& derDigest(Bytes der) {
        std::call_once(digested_, [&] { derDigest_ = sha256(der); });
        return derDigest_;
    }

private:
    std::once_flag digested_;
    Digest derDigest_{};
};

/// An imported key with what it keeps, in one allocation: an owning handle, or the key itself where its type is one of
/// the provider's own.
template <class Owner>
struct KeptHandle final : KeptKey {
    /// Holds what `import()` makes, in place.
    template <class Import>
    explicit KeptHandle(Import& import) : handle(import()) {}

    /// What the handle owns, or the key held in place.
    auto* key() const noexcept {
        if constexpr (requires { handle.get(); }) {
            return handle.get();
        } else {
            return &handle;
        }
    }

    const Owner handle;
};

/// One provider's imported keys and verdicts.
class Caches {
public:
    /// The key named `name` (the kind of import and the whole SubjectPublicKeyInfo DER), if it is among the recent.
    std::optional<std::shared_ptr<KeptKey>> findKey(std::string_view name) { return keys_.find(name); }
    /// Keeps a key imported from `derLength` octets of DER, unless a thread kept one under that name meanwhile.
    void keepKey(std::string name, std::shared_ptr<KeptKey> kept, size_t derLength) {
        keys_.keep(std::move(name), std::move(kept), kKeyCharge * derLength);
    }

    /// Whether the signatures verified, by name.
    std::optional<bool> findVerdict(const VerdictName& name);
    void keepVerdict(const VerdictName& name, bool verified);

private:
    // A gateway's issuers number in the tens; a key of RSA-4096 is charged about 2 KiB. Each key is charged four times
    // its DER: the DER, OpenSSL's numbers and what it derives from them on first use, such as RSA's Montgomery form.
    static constexpr size_t kMaxKeys = 256;
    static constexpr size_t kMaxKeyBytes = size_t{1} << 20;
    static constexpr size_t kKeyCharge = 4;

    // The verdicts that come back are those on issuers: intermediates, CRLs and OCSP responses, a few for each issuer.
    // A leaf's signature is checked once for each leaf, so that a bound far beyond the issuers would mostly hold
    // leaves. Sixteen shards, each behind its own lock and with a sixteenth of the bounds, so that threads checking
    // different signatures seldom wait for each other. Each verdict is charged its name, its value and what the list
    // and the index spend on it.
    static constexpr size_t kVerdictShards = 16;
    static constexpr size_t kMaxVerdicts = 256;
    static constexpr size_t kVerdictCharge = 128;

    struct VerdictShard : SharedRecent<bool> {
        VerdictShard() : SharedRecent(kMaxVerdicts / kVerdictShards, kMaxVerdicts * kVerdictCharge / kVerdictShards) {}
    };
    using VerdictShards = std::array<VerdictShard, kVerdictShards>;

    /// The shards are made by the first thread that looks for a verdict: a verdict is looked for from a key's second
    /// use on, so a provider that checks each key once, such as one made for a single validation, never pays for them.
    VerdictShard& shardOf(const VerdictName& name);

    SharedRecent<std::shared_ptr<KeptKey>> keys_{kMaxKeys, kMaxKeyBytes};
    std::once_flag verdictsMade_;
    std::unique_ptr<VerdictShards> verdicts_;  ///< Set once, under verdictsMade_, and never changed after.
};

/// Where a verification finds and keeps its verdicts: its provider's caches, under a scope that stands for the scheme
/// and the key; nowhere when it was made empty, for a key imported just now (Imported::verdicts).
class Verdicts {
public:
    Verdicts() = default;
    /// Under `scheme`, with every setting that changes its answer, and the key whose whole DER has `keyDigest` for its
    /// SHA-256.
    Verdicts(std::shared_ptr<Caches> caches, std::string_view scheme, const Digest& keyDigest);

    explicit operator bool() const { return caches_ != nullptr; }

    /// SHA-256 over the scope, the signature after its length, and `signedDigest`, the SHA-256 of the signed octets.
    /// Each part has its length before it or a fixed one, so that no two inputs share a name.
    VerdictName name(Bytes signature, const Digest& signedDigest) const;
    std::optional<bool> find(const VerdictName& name) const { return caches_->findVerdict(name); }
    void keep(const VerdictName& name, bool verified) const { caches_->keepVerdict(name, verified); }

private:
    std::shared_ptr<Caches> caches_;
    std::string scope_;  ///< The scheme after its length, then the key's digest.
};

/// An imported key, with the caches that it was found in.
template <class T>
struct Imported {
    std::shared_ptr<T> key;
    /// The caches that held the key and the SHA-256 of its DER, when it was found among the recent keys; nothing when
    /// it was imported just now.
    std::shared_ptr<Caches> foundIn;
    Digest derDigest{};

    /// Where its verdicts are kept, under the scheme that `nameScheme()` names: from its second use on. A key used once
    /// would pay for hashing what it checks, and fill the cache for nothing; nor is its scheme named. That includes
    /// every key in another form than SubjectPublicKeyInfo DER, which is imported each time.
    template <class NameScheme>
    Verdicts verdicts(NameScheme nameScheme) const {
        return foundIn ? Verdicts(foundIn, nameScheme(), derDigest) : Verdicts();
    }
};

/// `import()`, an owning handle of a T such as Handle<T, release> or a T itself, made once for each public key in the
/// SubjectPublicKeyInfo DER form while it stays among the recent ones in `caches`; other forms are imported each time.
/// A key that `import` refuses is not kept.
template <class T, class Import>
Imported<T> importedOnce(const std::shared_ptr<Caches>& caches, KeyKind kind, const ZOVKRYKey& key, Import import) {
    using Kept = KeptHandle<std::invoke_result_t<Import&>>;
    if (key.getType() != ZOVKRYKey::TYPE_PUBLIC || key.getFormat() != ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER) {
        auto made = std::make_shared<Kept>(import);
        T* const imported = made->key();
        return {std::shared_ptr<T>(std::move(made), imported), nullptr};
    }
    const Bytes der = key.getKeyBlob().bytes();
    std::string name;
    name.reserve(1 + der.size());
    name.push_back(static_cast<char>(kind));
    name.append(reinterpret_cast<const char*>(der.data()), der.size());
    // The kind in the name decides the type kept under it; the cast checks it all the same.
    if (auto known = caches->findKey(name)) {
        if (auto* const kept = dynamic_cast<Kept*>(known->get())) {
            const Digest& digest = kept->derDigest(der);
            // The handles returned share the ownership of what is kept.
            return {std::shared_ptr<T>(std::move(*known), kept->key()), caches, digest};
        }
    }
    auto kept = std::make_shared<Kept>(import);
    T* const imported = kept->key();
    caches->keepKey(std::move(name), kept, der.size());
    return {std::shared_ptr<T>(std::move(kept), imported), nullptr};
}

}  // namespace zov::openssl
