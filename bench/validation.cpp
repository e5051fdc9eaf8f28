// Each side decodes a leaf and an intermediate and validates them to a root that it holds: RSA-2048, no revocation,
// and nothing kept between runs but the trusted root. OpenSSL's d2i_X509 also decodes the leaf's key, which no check
// here needs and ours leaves encoded, so OpenSSL's figure is if anything high. The floor is the two signature checks
// alone, with the certificates decoded beforehand.

#include "support/validation.h"
#include "fixtures.h"

#include <zov/crypto/zovkryutility.h>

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
    repeat(state, [&] { return engine.validate(chain().leaf, offered) == 0; });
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

BENCHMARK(withZov)->Name("ValidateChain/zov");
BENCHMARK(withZov)->Name("ValidateChain/zov-8-threads")->Threads(8)->UseRealTime();
BENCHMARK(withOpenSsl)->Name("ValidateChain/openssl");
BENCHMARK(signaturesAlone)->Name("ValidateChain/floor");

}  // namespace
