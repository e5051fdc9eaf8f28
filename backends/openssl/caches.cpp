// A provider's caches of imported keys and of verdicts.
#include "caches.h"

#include <openssl/sha.h>

namespace zov::openssl {
namespace {

// Names verdicts by SHA-256 and files them in shards. A Verdicts object fixes the scheme and key
// in its scope, name() hashes that scope with one signature and one signed digest, and the
// resulting name both picks the shard and serves as the key inside it.
std::string_view asText(const VerdictName& name) { return {reinterpret_cast<const char*>(name.data()), name.size()}; }

}  // namespace

// The low-level calls, as Verdicts::name() makes them: the one-shot SHA256() fetches the algorithm anew on every call.
Digest sha256(Bytes octets) {
    SHA256_CTX state;
    SHA256_Init(&state);
    SHA256_Update(&state, octets.data(), octets.size());
    Digest digest;
    SHA256_Final(digest.data(), &state);
    return digest;
}

Caches::VerdictShard& Caches::shardOf(const VerdictName& name) {
    // Threads that arrive during the first call wait for it, so the line below never sees a null
    // pointer.
    std::call_once(verdictsMade_, [this] { verdicts_ = std::make_unique<VerdictShards>(); });
    // A first byte of 42 picks shard 42 % 16 = 10.
    return (*verdicts_)[name[0] % kVerdictShards];
}

// An empty result means that no verdict is held; a kept false is a signature that failed.
std::optional<bool> Caches::findVerdict(const VerdictName& name) { return shardOf(name).find(asText(name)); }

void Caches::keepVerdict(const VerdictName& name, bool verified) {
    // The name is copied into a string because asText() only points into the caller's array.
    shardOf(name).keep(std::string(asText(name)), verified, kVerdictCharge);
}

Verdicts::Verdicts(std::shared_ptr<Caches> caches, std::string_view scheme, const Digest& keyDigest)
    : caches_(std::move(caches)) {
    const auto length = lengthPrefix(asBytes(scheme));
    scope_.reserve(length.size() + scheme.size() + keyDigest.size());
    scope_.append(reinterpret_cast<const char*>(length.data()), length.size()).append(scheme);
    scope_.append(reinterpret_cast<const char*>(keyDigest.data()), keyDigest.size());
}

VerdictName Verdicts::name(Bytes signature, const Digest& signedDigest) const {
    SHA256_CTX state;
    SHA256_Init(&state);
    SHA256_Update(&state, scope_.data(), scope_.size());
    const auto length = lengthPrefix(signature);
    SHA256_Update(&state, length.data(), length.size());
    SHA256_Update(&state, signature.data(), signature.size());
    SHA256_Update(&state, signedDigest.data(), signedDigest.size());
    VerdictName name;
    SHA256_Final(name.data(), &state);
    return name;
}

}  // namespace zov::openssl
