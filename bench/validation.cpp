// Each side decodes a leaf and an intermediate and validates them to a root that it holds: RSA-2048, no revocation,
// and nothing kept between runs but the trusted root. OpenSSL's d2i_X509 also decodes the leaf's key, which no check
// here needs and ours leaves encoded, so OpenSSL's figure is if anything high. The floor is the two signature checks
// alone, with the certificates decoded beforehand.

#include "crypto/forgetsignatures.h"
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
        if (!run()) return state.SkipWithError("not valid");
    }
}

// Each thread has its own validator and sources.
void withZov(benchmark::State& state) {
    const Engine engine({chain().root});
    const Ders offered = {chain().intermediate};
    // The provider's caches of keys and verdicts are emptied first, so that each run checks both signatures afresh.
    repeat(state, [&] {
        zov::forgetSignatures();
        return engine.validate(chain().leaf, offered) == 0;
    });
}

template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

Owned<X509> openSslCertificate(const std::string& der) {
    const unsigned char* cursor = zov::asBytes(der).data();
    return {d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free};
}

void withOpenSsl(benchmark::State& state) {
    const Owned<X509_STORE> store(X509_STORE_new(), X509_STORE_free);
    X509_STORE_add_cert(store.get(), openSslCertificate(chain().root).get());
    repeat(state, [&] {
        const Owned<X509> leaf = openSslCertificate(chain().leaf), issuer = openSslCertificate(chain().intermediate);
        const Owned<STACK_OF(X509)> offered(sk_X509_new_null(), [](STACK_OF(X509) * list) { sk_X509_free(list); });
        sk_X509_push(offered.get(), issuer.get());
        const Owned<X509_STORE_CTX> run(X509_STORE_CTX_new(), X509_STORE_CTX_free);
        return X509_STORE_CTX_init(run.get(), store.get(), leaf.get(), offered.get()) == 1 &&
               X509_verify_cert(run.get()) == 1;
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

BENCHMARK_CAPTURE(withBigCrl, memory, false)->Name("ValidateWithBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(withBigCrl, cache, true)->Name("ValidateWithCachedBigCrl/zov")->Unit(benchmark::kMillisecond);
BENCHMARK(withZov)->Name("ValidateChain/zov");
BENCHMARK(withZov)->Name("ValidateChain/zov-8-threads")->Threads(8)->UseRealTime();
BENCHMARK(withOpenSsl)->Name("ValidateChain/openssl");
BENCHMARK(signaturesAlone)->Name("ValidateChain/floor");

}  // namespace
