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
#include <optional>
#include <string>
#include <string_view>

namespace zov::openssl {

using zov::Recent;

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
