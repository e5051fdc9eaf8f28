// Each side decodes a leaf and an intermediate and validates them to a root: RSA-2048, SHA-256, no revocation. What a
// side keeps from one iteration to the next is said beside each case, and every pair keeps the same. BoringSSL's
// validation (bench/boringssl/validation.cpp) also checks what ours does not: that an RSA key has at least 1,024 bits
// and that no signature's digest is weak, such as SHA-1; with the keys and digests here both checks pass, at a few
// comparisons each. OpenSSL's d2i_X509 also decodes the leaf's key, which no check here needs and ours leaves encoded.
#include "fixtures.h"
#include "support/forging.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/revocation/zovcrlcachemgr.h>

#include <benchmark/benchmark.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace {

using namespace zovtest;

using bench::chain;

template <class Run>
void repeat(benchmark::State& state, Run run) {
    for ([[maybe_unused]] auto iteration : state) {
        if (!bench::validateChainOnce(run)) return state.SkipWithError("not valid");
    }
}

// Cold: nothing is kept from one iteration to the next but the DER of the three certificates. Each iteration begins
// with a new provider, whose caches of keys and verdicts start empty, and a new validator, which has no recent
// certificates, so that it decodes the root, the intermediate and the leaf, imports both keys and checks both
// signatures. Each thread has its own provider, validator and sources, and on several threads its own chain
// (bench::chainOfThread).
void withZov(benchmark::State& state) {
    const bench::Chain& chain = bench::chainOfThread(state.thread_index());
    RenewedProvider provider;
    Engine engine({chain.root}, {}, {}, &provider);
    const Ders offered = {chain.intermediate};
    repeat(state, [&] {
        provider.renew();
        engine.renewValidator();
        return engine.validate(chain.leaf, offered) == 0;
    });
}

template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

Owned<X509> openSslCertificate(const std::string& der) {
    const unsigned char* cursor = zov::asBytes(der).data();
    return {d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free};
}

Owned<X509_STORE> openSslStore(const std::string& root) {
    Owned<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
    X509_STORE_add_cert(store.get(), openSslCertificate(root).get());
    return store;
}

// A stack that holds `issuer` without owning it.
Owned<STACK_OF(X509)> openSslStackOf(X509* issuer) {
    Owned<STACK_OF(X509)> stack(sk_X509_new_null(), [](STACK_OF(X509) * list) { sk_X509_free(list); });
    sk_X509_push(stack.get(), issuer);
    return stack;
}

// Decodes the leaf and verifies it, with `offered` as the untrusted certificates, on a new context.
bool openSslValid(X509_STORE* store, const std::string& leafDer, STACK_OF(X509) * offered) {
    const Owned<X509> leaf = openSslCertificate(leafDer);
    const Owned<X509_STORE_CTX> run(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    return X509_STORE_CTX_init(run.get(), store, leaf.get(), offered) == 1 && X509_verify_cert(run.get()) == 1;
}

// Cold, as ours: each iteration makes a store of the root decoded anew, so that its key is decoded and its Montgomery
// form set up again, as they are on our side, and decodes the intermediate and the leaf.
void withOpenSsl(benchmark::State& state) {
    repeat(state, [&] {
        const Owned<X509_STORE> store = openSslStore(chain().root);
        const Owned<X509> issuer = openSslCertificate(chain().intermediate);
        return openSslValid(store.get(), chain().leaf, openSslStackOf(issuer.get()).get());
    });
}

// The floor is the two signature checks alone, with the certificates and their keys decoded beforehand.
void signaturesAlone(benchmark::State& state) {
    const Owned<X509> root = openSslCertificate(chain().root), issuer = openSslCertificate(chain().intermediate),
                      leaf = openSslCertificate(chain().leaf);
    repeat(state, [&] {
        return X509_verify(issuer.get(), X509_get0_pubkey(root.get())) == 1 &&
               X509_verify(leaf.get(), X509_get0_pubkey(issuer.get())) == 1;
    });
}

// A leaf whose CA's CRL lists a million others, on one validator from run to run, as a server would keep it: from a
// memory source, and from a CRL cache in front of it.
struct BigCrlPki {
    Identity root = makeCa("CN=Root"), ca = makeCa("CN=CA", &root), leaf = makeLeaf(ca);
    std::string rootCrl = crlBy(root), caCrl = [this] {
        const std::string date = tlv(0x17, "240229130509Z");
        std::string entries;
        for (unsigned long i = 0; i < bench::kCrlEntries; ++i)
            entries += tlv(0x30, tlv(0x02, bench::serialOf(i)) + date);
        return crlBy(ca, {.entries = entries});
    }();
};

const BigCrlPki& bigCrlPki() {
    static const BigCrlPki made;
    return made;
}

void withBigCrl(benchmark::State& state, bool cached) {
    const BigCrlPki& pki = bigCrlPki();
    const Engine engine({pki.root.der()}, {pki.ca.der()}, {pki.rootCrl, pki.caCrl});
    ZOVDataSource* const pool = *engine.settings().getCrlDSList()->begin();
    ZOVCRLCacheManager cache(*pool, 0, 0);
    if (cached) {
        engine.settings().getCrlDSList()->clear();
        engine.settings().getCrlDSList()->insert(&cache);
    }
    repeat(state, [&] { return engine.validate(pki.leaf.der()) == 0; });
}

// Each iteration decodes the next of the 1,000 leaves of bench::manyLeaves() and validates it on one validator kept
// across iterations, whose trusted source holds the root. Given: the intermediate comes with each leaf and is decoded
// with it, as in ValidateChain. Held: it is decoded once, into a memory source among the validator's certificate
// sources.
//
// Cached (ValidateManyLeaves, ValidateManyLeavesHeldIssuer): every cache is kept across iterations, as a server keeps
// them: the engine's decoded root (and intermediate), and the provider's imported keys and verdicts. The intermediate's
// signature is then served from a verdict and each leaf's checked afresh, as on BoringSSL's side with its signature
// cache. Ours also keeps the intermediate's imported key, Montgomery form included, which BoringSSL's path builder has
// no way to keep: it parses an issuer's key from the certificate for every check.
//
// Uncached (ValidateManyLeavesUncached, ValidateManyLeavesHeldIssuerUncached): each validation has a new provider,
// whose keys and verdicts start empty, and then imports both keys and checks both signatures, as BoringSSL's side
// without a signature cache does; the validator stays and keeps the root decoded, as BoringSSL's trust store keeps it
// parsed.
//
// OpenSSL has no row here. It keeps no verdicts, so it does not the cached work; and its store keeps the root with its
// key decoded and set up, which neither side of the uncached work keeps. Its cold validation is in ValidateChain.
void manyLeavesWithZov(benchmark::State& state, bool held, bool cached) {
    const bench::ManyLeaves& many = bench::manyLeaves();
    std::optional<RenewedProvider> renewed;
    if (!cached) renewed.emplace();
    const Engine engine({many.root}, held ? Ders{many.intermediate} : Ders{}, {}, renewed ? &*renewed : nullptr);
    const Ders offered = held ? Ders{} : Ders{many.intermediate};
    bench::overManyLeaves(state, [&](const std::string& leaf) {
        if (renewed) renewed->renew();
        return engine.validate(leaf, offered) == 0;
    });
}

BENCHMARK_CAPTURE(manyLeavesWithZov, given, false, true)->Name("ValidateManyLeaves/zov");
BENCHMARK_CAPTURE(manyLeavesWithZov, held, true, true)->Name("ValidateManyLeavesHeldIssuer/zov");
BENCHMARK_CAPTURE(manyLeavesWithZov, given_uncached, false, false)->Name("ValidateManyLeavesUncached/zov");
BENCHMARK_CAPTURE(manyLeavesWithZov, held_uncached, true, false)->Name("ValidateManyLeavesHeldIssuerUncached/zov");

BENCHMARK_CAPTURE(withBigCrl, memory, false)->Name("ValidateWithBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(withBigCrl, cache, true)->Name("ValidateWithCachedBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK(withZov)->Name("ValidateChain/zov");
BENCHMARK(withZov)->Name("ValidateChain/zov-8-threads")->Threads(bench::kThreads)->UseRealTime();
BENCHMARK(withOpenSsl)->Name("ValidateChain/openssl");
BENCHMARK(signaturesAlone)->Name("ValidateChain/floor");

}  // namespace
