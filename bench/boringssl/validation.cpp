// BoringSSL's side of validating a chain, of validating many leaves of one intermediate, and of verifying signatures
// from DER keys.

#include "../fixtures.h"

#include <benchmark/benchmark.h>
#include <openssl/bytestring.h>
#include <openssl/digest.h>
#include <openssl/evp.h>
#include <openssl/pki/signature_verify_cache.h>
#include <openssl/pool.h>
#include <pki/cert_issuer_source_static.h>
#include <pki/certificate_policies.h>
#include <pki/encode_values.h>
#include <pki/parsed_certificate.h>
#include <pki/path_builder.h>
#include <pki/simple_path_builder_delegate.h>
#include <pki/trust_store_in_memory.h>

#include <ctime>
#include <mutex>
#include <unordered_map>

namespace {

const uint8_t* bytesOf(const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); }

std::shared_ptr<const bssl::ParsedCertificate> parse(const std::string& der) {
    return bssl::ParsedCertificate::Create(
        bssl::UniquePtr<CRYPTO_BUFFER>(CRYPTO_BUFFER_new(bytesOf(der), der.size(), nullptr)), {}, nullptr);
}

// Builds and validates the path from a leaf to a root in a trust store: RSA-2048, no revocation, any purpose, any
// policy, at the time of construction. Beyond ours, the delegate refuses RSA keys of fewer than 1,024 bits and weak
// digests such as SHA-1 (bench/validation.cpp); the keys and digests here pass both checks.
class PathValidation {
public:
    bool ready() const { return ready_; }

    bool valid(bssl::TrustStore& trusted, const std::string& leaf, bssl::CertIssuerSource& issuers,
               bssl::CertPathBuilderDelegate& delegate) const {
        bssl::CertPathBuilder builder(parse(leaf), &trusted, &delegate, now_, bssl::KeyPurpose::ANY_EKU,
                                      bssl::InitialExplicitPolicy::kFalse, anyPolicy_,
                                      bssl::InitialPolicyMappingInhibit::kFalse, bssl::InitialAnyPolicyInhibit::kFalse);
        builder.AddCertIssuerSource(&issuers);
        return builder.Run().HasValidPath();
    }

private:
    bssl::der::GeneralizedTime now_{};
    bool ready_ = bssl::der::EncodePosixTimeAsGeneralizedTime(std::time(nullptr), &now_);
    const std::set<bssl::der::Input> anyPolicy_{bssl::der::Input(bssl::kAnyPolicyOid)};
};

std::unique_ptr<bssl::TrustStoreInMemory> trusting(const std::string& root) {
    auto trusted = std::make_unique<bssl::TrustStoreInMemory>();
    trusted->AddTrustAnchor(parse(root));
    return trusted;
}

bssl::SimplePathBuilderDelegate plainDelegate() {
    return bssl::SimplePathBuilderDelegate(1024, bssl::SimplePathBuilderDelegate::DigestPolicy::kStrong);
}

// Cold, as ours: each iteration parses the root into a trust store of its own, and the intermediate and the leaf, and
// the path builder finds the way from the leaf through the intermediate to the root. Verifying a signature parses the
// issuer's key each time, so both keys are parsed and both signatures checked in every iteration.
void validateChain(benchmark::State& state) {
    const bench::Chain& chain = bench::chain();
    const PathValidation validation;
    bssl::SimplePathBuilderDelegate delegate = plainDelegate();
    if (!validation.ready()) return state.SkipWithError("no time");
    const auto validate = [&] {
        const std::unique_ptr<bssl::TrustStoreInMemory> trusted = trusting(chain.root);
        bssl::CertIssuerSourceStatic offered;
        offered.AddCert(parse(chain.intermediate));
        return validation.valid(*trusted, chain.leaf, offered, delegate);
    };
    for ([[maybe_unused]] auto iteration : state) {
        if (!bench::validateChainOnce(validate)) return state.SkipWithError("not valid");
    }
}

BENCHMARK(validateChain)->Name("ValidateChain/boringssl");

// A signature cache as its users write one: a map under a mutex from the key that the verifier derives from the
// algorithm, the public key, the signed data and the signature, to the verdict. Bounded as any long-lived cache must
// be, it forgets everything when it holds 256 verdicts. A leaf of bench::manyLeaves() comes round again only after
// 1,000 validations, so its signature is always verified afresh; the intermediate's, met in every validation, is
// verified once in 256.
class SignatureCache : public bssl::SignatureVerifyCache {
public:
    void Store(const std::string& key, Value value) override {
        const std::lock_guard lock(mutex_);
        if (verdicts_.size() >= kBound) verdicts_.clear();
        verdicts_.insert_or_assign(key, value);
    }

    Value Check(const std::string& key) override {
        const std::lock_guard lock(mutex_);
        const auto found = verdicts_.find(key);
        return found == verdicts_.end() ? Value::kUnknown : found->second;
    }

private:
    static constexpr size_t kBound = 256;
    std::mutex mutex_;
    std::unordered_map<std::string, Value> verdicts_;
};

// The delegate of the other cases, with a signature cache.
class CachingDelegate : public bssl::SimplePathBuilderDelegate {
public:
    explicit CachingDelegate(bssl::SignatureVerifyCache& cache)
        : SimplePathBuilderDelegate(1024, DigestPolicy::kStrong), cache_(cache) {}
    bssl::SignatureVerifyCache* GetVerifyCache() override { return &cache_; }

private:
    bssl::SignatureVerifyCache& cache_;
};

// Each iteration parses the next of the 1,000 leaves of bench::manyLeaves() and builds and validates its path to the
// root in a trust store kept across iterations, which keeps the root parsed. Given: the intermediate is parsed anew
// with each leaf and offered in a CertIssuerSourceStatic of that validation alone, as in ValidateChain. Held: it is
// parsed once, into a CertIssuerSourceStatic kept across iterations.
//
// Cached (ValidateManyLeaves, ValidateManyLeavesHeldIssuer): the delegate hands the path builder a SignatureCache kept
// across iterations, so that the intermediate's signature is served from it and each leaf's checked afresh, as on our
// side with the provider's caches. The intermediate's key is still parsed for every leaf's check, whereas ours keeps it
// imported: the path builder has no way to keep a parsed key.
//
// Uncached (ValidateManyLeavesUncached, ValidateManyLeavesHeldIssuerUncached): no signature cache, so both keys are
// parsed and both signatures checked in every validation, as on our side with a new provider for each.
void validateManyLeaves(benchmark::State& state, bool held, bool cached) {
    const bench::ManyLeaves& many = bench::manyLeaves();
    const PathValidation validation;
    const std::unique_ptr<bssl::TrustStoreInMemory> trusted = trusting(many.root);
    SignatureCache cache;
    CachingDelegate caching(cache);
    bssl::SimplePathBuilderDelegate plain = plainDelegate();
    bssl::CertPathBuilderDelegate& delegate = cached ? static_cast<bssl::CertPathBuilderDelegate&>(caching) : plain;
    bssl::CertIssuerSourceStatic kept;
    kept.AddCert(parse(many.intermediate));
    if (!validation.ready()) return state.SkipWithError("no time");
    bench::overManyLeaves(state, [&](const std::string& leaf) {
        if (held) return validation.valid(*trusted, leaf, kept, delegate);
        bssl::CertIssuerSourceStatic offered;
        offered.AddCert(parse(many.intermediate));
        return validation.valid(*trusted, leaf, offered, delegate);
    });
}

BENCHMARK_CAPTURE(validateManyLeaves, given, false, true)->Name("ValidateManyLeaves/boringssl");
BENCHMARK_CAPTURE(validateManyLeaves, held, true, true)->Name("ValidateManyLeavesHeldIssuer/boringssl");
BENCHMARK_CAPTURE(validateManyLeaves, given_uncached, false, false)->Name("ValidateManyLeavesUncached/boringssl");
BENCHMARK_CAPTURE(validateManyLeaves, held_uncached, true, false)
    ->Name("ValidateManyLeavesHeldIssuerUncached/boringssl");

// The key is decoded from its DER each time, as by the others.
bool verify(const bench::SignedMessage& fixture) {
    CBS in;
    CBS_init(&in, bytesOf(fixture.publicDer), fixture.publicDer.size());
    const bssl::UniquePtr<EVP_PKEY> key(EVP_parse_public_key(&in));
    bssl::ScopedEVP_MD_CTX context;
    const std::string& message = bench::message();
    return key && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
           EVP_DigestVerify(context.get(), bytesOf(fixture.signature), fixture.signature.size(), bytesOf(message),
                            message.size()) == 1;
}

void verifySignature(benchmark::State& state, const bench::SignedMessage& (*fixture)()) {
    const bench::SignedMessage& made = fixture();
    for ([[maybe_unused]] auto iteration : state) {
        if (!verify(made)) return state.SkipWithError("wrong result");
    }
}

BENCHMARK_CAPTURE(verifySignature, rsa, bench::rsa2048)->Name("VerifyRsa2048/boringssl");
BENCHMARK_CAPTURE(verifySignature, p256, bench::p256)->Name("VerifyP256/boringssl");

}  // namespace
