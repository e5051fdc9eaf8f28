// The shared caches of imported keys and of verdicts.
#include "caches.h"

#include <openssl/sha.h>

namespace zov::openssl {
namespace {

// A gateway's issuers number in the tens; a key of RSA-4096 is charged about 2 KiB.
constexpr size_t kMaxKeys = 256;
constexpr size_t kMaxKeyBytes = size_t{1} << 20;

// The verdicts that come back are those on issuers: intermediates, CRLs and OCSP responses, a few for each issuer. A
// leaf's signature is checked once for each leaf, so that a bound far beyond the issuers would mostly hold leaves.
// Sixteen shards, each behind its own lock, so that threads checking different signatures seldom wait for each other.
// Each verdict is charged its name, its value and what the list and the index spend on it.
constexpr size_t kVerdictShards = 16;
constexpr size_t kMaxVerdicts = 256;
constexpr size_t kVerdictCharge = 128;
constexpr size_t kMaxVerdictBytes = kMaxVerdicts * kVerdictCharge;

using Shard = Recent<bool>;

std::array<Shard, kVerdictShards>& verdicts() {
    static std::array<Shard, kVerdictShards> shards = [] {
        const auto shard = [](size_t) {
            return Shard(kMaxVerdicts / kVerdictShards, kMaxVerdictBytes / kVerdictShards);
        };
        return [&]<size_t... i>(std::index_sequence<i...>) { return std::array<Shard, kVerdictShards>{shard(i)...}; }
        (std::make_index_sequence<kVerdictShards>());
    }();
    return shards;
}

Shard& shardOf(const VerdictName& name) { return verdicts()[name[0] % kVerdictShards]; }

std::string_view asText(const VerdictName& name) { return {reinterpret_cast<const char*>(name.data()), name.size()}; }

// Eight octets of length, most significant first, before each part.
void addPart(std::string& scope, Bytes part) {
    for (int shift = 56; shift >= 0; shift -= 8) scope.push_back(static_cast<char>(part.size() >> shift));
    scope.append(reinterpret_cast<const char*>(part.data()), part.size());
}

void hashPart(SHA256_CTX& state, Bytes part) {
    std::array<unsigned char, 8> length{};
    for (size_t i = 0; i < length.size(); ++i) length[i] = static_cast<unsigned char>(part.size() >> (56 - 8 * i));
    SHA256_Update(&state, length.data(), length.size());
    SHA256_Update(&state, part.data(), part.size());
}

}  // namespace

// The low-level calls, as nameVerdict() makes them: the one-shot SHA256() fetches the algorithm anew on every call.
Digest sha256(Bytes octets) {
    SHA256_CTX state;
    SHA256_Init(&state);
    SHA256_Update(&state, octets.data(), octets.size());
    Digest digest;
    SHA256_Final(digest.data(), &state);
    return digest;
}

Recent<std::shared_ptr<KeptKey>>& importedKeys() {
    static Recent<std::shared_ptr<KeptKey>> keys(kMaxKeys, kMaxKeyBytes);
    return keys;
}

std::string verdictScope(std::string_view scheme, const std::optional<Digest>& derDigest) {
    if (!derDigest) return {};
    std::string scope;
    addPart(scope, asBytes(scheme));
    scope.append(reinterpret_cast<const char*>(derDigest->data()), derDigest->size());
    return scope;
}

VerdictName nameVerdict(std::string_view scope, Bytes signature, const Digest& signedDigest) {
    SHA256_CTX state;
    SHA256_Init(&state);
    SHA256_Update(&state, scope.data(), scope.size());
    hashPart(state, signature);
    SHA256_Update(&state, signedDigest.data(), signedDigest.size());
    VerdictName name;
    SHA256_Final(name.data(), &state);
    return name;
}

std::optional<bool> knownVerdict(const VerdictName& name) { return shardOf(name).find(asText(name)); }

void keepVerdict(const VerdictName& name, bool verified) {
    shardOf(name).keep(std::string(asText(name)), verified, kVerdictCharge);
}

}  // namespace zov::openssl

// Empties both caches, so that a measurement of cold work stays cold. No header of the interface declares it: a
// benchmark resolves it at run time from the loaded provider.
extern "C" ZOV_API void zov_openssl_forget_signatures() {
    zov::openssl::importedKeys().clear();
    for (zov::openssl::Recent<bool>& shard : zov::openssl::verdicts()) shard.clear();
}
