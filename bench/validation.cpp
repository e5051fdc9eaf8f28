// Each side decodes a leaf and an intermediate and validates them to a root that it holds: RSA-2048, no revocation,
// and nothing kept between runs but the trusted root (and, where a case says so, the intermediate). OpenSSL's d2i_X509
// also decodes the leaf's key, which no check here needs and ours leaves encoded, so OpenSSL's figure is if anything
// high. The floor is the two signature checks alone, with the certificates decoded beforehand.

#include "fixtures.h"
#include "support/forging.h"
#include "validation/forgetcaches.h"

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

// Each thread has its own validator and sources.
void withZov(benchmark::State& state) {
    const Engine engine({chain().root});
    const Ders offered = {chain().intermediate};
    // The provider's caches of keys and verdicts and the engine's recent certificates are emptied first, so that each
    // run decodes the root and checks both signatures afresh.
    repeat(state, [&] {
        zov::forgetCaches();
        return engine.validate(chain().leaf, offered) == 0;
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

void withOpenSsl(benchmark::State& state) {
    const Owned<X509_STORE> store = openSslStore(chain().root);
    repeat(state, [&] {
        const Owned<X509> issuer = openSslCertificate(chain().intermediate);
        return openSslValid(store.get(), chain().leaf, openSslStackOf(issuer.get()).get());
    });
}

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
// across iterations, whose trusted source holds the root; every cache is kept across them too. Given: the intermediate
// comes with each leaf and is decoded with it, as in ValidateChain. Held: it is decoded once, into a memory source
// among the validator's certificate sources.
void manyLeavesWithZov(benchmark::State& state, bool held) {
    const bench::ManyLeaves& many = bench::manyLeaves();
    const Engine engine({many.root}, held ? Ders{many.intermediate} : Ders{});
    const Ders offered = held ? Ders{} : Ders{many.intermediate};
    bench::overManyLeaves(state, [&](const std::string& leaf) { return engine.validate(leaf, offered) == 0; });
}

// The same leaves against an X509_STORE that holds the root, kept across iterations; each iteration decodes the leaf
// and runs X509_verify_cert on a new context. Given: the intermediate is decoded with each leaf and passed as the
// context's untrusted certificates. Held: a store takes only trusted certificates, so the intermediate is decoded
// once, and that untrusted stack is kept and passed to every context.
void manyLeavesWithOpenSsl(benchmark::State& state, bool held) {
    const bench::ManyLeaves& many = bench::manyLeaves();
    const Owned<X509_STORE> store = openSslStore(many.root);
    const Owned<X509> keptIssuer = openSslCertificate(many.intermediate);
    const Owned<STACK_OF(X509)> kept = openSslStackOf(keptIssuer.get());
    bench::overManyLeaves(state, [&](const std::string& leaf) {
        if (held) return openSslValid(store.get(), leaf, kept.get());
        const Owned<X509> issuer = openSslCertificate(many.intermediate);
        return openSslValid(store.get(), leaf, openSslStackOf(issuer.get()).get());
    });
}

BENCHMARK_CAPTURE(manyLeavesWithZov, given, false)->Name("ValidateManyLeaves/zov");
BENCHMARK_CAPTURE(manyLeavesWithOpenSsl, given, false)->Name("ValidateManyLeaves/openssl");
BENCHMARK_CAPTURE(manyLeavesWithZov, held, true)->Name("ValidateManyLeavesHeldIssuer/zov");
BENCHMARK_CAPTURE(manyLeavesWithOpenSsl, held, true)->Name("ValidateManyLeavesHeldIssuer/openssl");

BENCHMARK_CAPTURE(withBigCrl, memory, false)->Name("ValidateWithBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(withBigCrl, cache, true)->Name("ValidateWithCachedBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK(withZov)->Name("ValidateChain/zov");
BENCHMARK(withZov)->Name("ValidateChain/zov-8-threads")->Threads(8)->UseRealTime();
BENCHMARK(withOpenSsl)->Name("ValidateChain/openssl");
BENCHMARK(signaturesAlone)->Name("ValidateChain/floor");

}  // namespace
