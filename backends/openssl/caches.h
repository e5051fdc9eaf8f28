// What checking signatures repeats, kept within bounds: public keys imported from their DER, and verdicts.
//
// A client or a gateway checks the same issuer's key on every certificate that it validates, and often the same
// certificates again. Both caches hold public material only, are shared by all threads, and forget the least recently
// used entries first. docs/threads-and-ownership.md gives their bounds.
#pragma once

#include "libcrypto.h"
#include "runtime/recent.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zov::openssl {

using zov::Recent;

/// What an imported key is read as. The same DER makes a different object for each.
enum class KeyKind : char { Rsa, RsaPss, Ec, Dsa };

/// A SHA-256 digest.
using Digest = std::array<unsigned char, 32>;
/// SHA-256 over `octets`.
Digest sha256(Bytes octets);

/// What an imported key among the recent ones keeps beside its handle: the SHA-256 of its DER, which stands for the
/// DER in the names of the key's verdicts. The digest waits for the key's second use, when its verdicts begin to be
/// kept, so that a key used once costs no hashing; then it is made once, by whichever thread asks first.
class KeptKey {
public:
    /// The SHA-256 of `der`, which must be the DER that the key was imported from, as its name among the keys says.
    const Digest& derDigest(Bytes der) {
        std::call_once(digested_, [&] { derDigest_ = sha256(der); });
        return derDigest_;
    }

private:
    std::once_flag digested_;
    Digest derDigest_{};
};

/// An imported key's owning handle with what it keeps, in one allocation.
template <class Owner>
struct KeptHandle : KeptKey {
    explicit KeptHandle(Owner imported) : handle(std::move(imported)) {}
    const Owner handle;
};

/// The imported keys, by kind and whole SubjectPublicKeyInfo DER. Each kind of key is kept in the one type of
/// KeptHandle that its import makes.
Recent<std::shared_ptr<KeptKey>>& importedKeys();
/// Each key is charged this many times its DER: the DER, OpenSSL's numbers and what it derives from them on first use,
/// such as RSA's Montgomery form.
inline constexpr size_t kKeyCharge = 4;

template <class T>
struct Imported {
    std::shared_ptr<T> key;
    /// The SHA-256 of the key's DER when it was found among the recent keys; nothing when it was imported just now.
    std::optional<Digest> derDigest;
};

/// `import()`, an owning handle of a T such as Handle<T, release>, made once for each public key in the
/// SubjectPublicKeyInfo DER form while it stays among the recent ones; other forms are imported each time. A key that
/// `import` refuses is not kept.
template <class T, class Import>
Imported<T> importedOnce(KeyKind kind, const ZOVKRYKey& key, Import import) {
    using Kept = KeptHandle<std::invoke_result_t<Import&>>;
    if (key.getType() != ZOVKRYKey::TYPE_PUBLIC || key.getFormat() != ZOVKRYKey::FORMAT_ASNSUBJECTPUBLICKEYINFO_DER) {
        return {std::shared_ptr<T>(import()), std::nullopt};
    }
    const Bytes der = key.getKeyBlob().bytes();
    std::string name(1, static_cast<char>(kind));
    name.append(reinterpret_cast<const char*>(der.data()), der.size());
    // The handles returned share the ownership of what is kept.
    if (auto known = importedKeys().find(name)) {
        Kept& kept = static_cast<Kept&>(**known);
        const Digest& digest = kept.derDigest(der);
        return {std::shared_ptr<T>(std::move(*known), kept.handle.get()), digest};
    }
    auto kept = std::make_shared<Kept>(import());
    T* const imported = kept->handle.get();
    importedKeys().keep(std::move(name), kept, kKeyCharge * der.size());
    return {std::shared_ptr<T>(std::move(kept), imported), std::nullopt};
}

/// SHA-256 over what a verdict stands for.
using VerdictName = Digest;

/// What a verdict stands for besides the signature and the signed octets: the scheme, with every setting that changes
/// its answer, after its length, then the SHA-256 of the key's whole DER. Empty, so that no verdict is kept, for a key
/// without that digest: one imported just now, which includes every key in another form than SubjectPublicKeyInfo
/// DER. A key used once would pay for hashing what it checks, and fill the cache for nothing; its verdicts are kept
/// from its second use on.
std::string verdictScope(std::string_view scheme, const std::optional<Digest>& derDigest);
/// SHA-256 over the scope, the signature after its length, and `signedDigest`, the SHA-256 of the signed octets. Each
/// part has its length before it or a fixed one, so that no two inputs share a name.
VerdictName nameVerdict(std::string_view scope, Bytes signature, const Digest& signedDigest);

/// Whether the signatures verified, by name.
std::optional<bool> knownVerdict(const VerdictName& name);
void keepVerdict(const VerdictName& name, bool verified);

}  // namespace zov::openssl
