// Opening a bundle of certificates and going through it.

#include "decoding.h"
#include "fixtures.h"
#include "support/pki.h"

#include <zov/pem/zovp7datastore.h>

#include <benchmark/benchmark.h>
#include <openssl/x509.h>

namespace {

using namespace zovtest;

long countCertificates(const ZOVDataStore& store) {
    const std::unique_ptr<ZOVDataStore::Iterator> iterator(store.getCertIterator());
    long count = 0;
    while (const std::unique_ptr<ZOVCertItem> item{store.getNextCertItem(*iterator)}) ++count;
    return count;
}

// Each certificate taken from the store and decoded as completely as d2i_X509 decodes it: names, prepared for
// matching as d2i_X509 makes their canonical form, validity, the key imported and the extensions' values. -1 if one
// does not decode.
long decodeCertificates(const ZOVDataStore& store) {
    const std::unique_ptr<ZOVDataStore::Iterator> iterator(store.getCertIterator());
    long count = 0;
    while (const std::unique_ptr<ZOVCertItem> item{store.getNextCertItem(*iterator)}) {
        const ZOVSharedPtr<ZOVASNx509Certificate> certificate = item->getCertificate();
        if (!certificate) return -1;
        bench::prepareNames(*certificate);
        if (!bench::decodeContents(*certificate)) return -1;
        ++count;
    }
    return count;
}

long zovBundle(const std::string& path) {
    return decodeCertificates(ZOVPemDataStore(ZOVPasswordEncryptor(), path.c_str(), nullptr, true));
}

long zovPemChain(const std::string& path) {
    return countCertificates(ZOVPemDataStore(ZOVPasswordEncryptor(), path.c_str(), nullptr, true));
}

long zovPkcs7Chain(const std::string& path) { return countCertificates(ZOVP7DataStore(path.c_str(), nullptr, true)); }

long opensslBundle(const std::string& path) {
    const std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    if (X509_STORE_load_file(store.get(), path.c_str()) != 1) return 0;
    return sk_X509_OBJECT_num(X509_STORE_get0_objects(store.get()));
}

void loadRepeatedly(benchmark::State& state, long (*load)(const std::string&), const std::string& path, long count) {
    for ([[maybe_unused]] auto iteration : state) {
        if (load(path) != count) return state.SkipWithError("a certificate is missing");
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Each side reads the system's roots from one PEM file and decodes every certificate completely, names normalised,
// key imported and the extensions' values included: ours opens the file as a PEM store, takes each certificate from
// it and decodes the rest, and OpenSSL loads the file into an X509_STORE, where d2i_X509 decodes as much.
void LoadCaBundle(benchmark::State& state, long (*load)(const std::string&)) {
    loadRepeatedly(state, load, bench::caBundlePath(), bench::caBundleSize());
}

BENCHMARK_CAPTURE(LoadCaBundle, zov, zovBundle);
BENCHMARK_CAPTURE(LoadCaBundle, openssl, opensslBundle);

/// One chain, root first, which is the order that takes the most passes to sort. Ten times as many should take about
/// ten times as long.
void loadChain(benchmark::State& state, long count, bool asPkcs7) {
    const ZOVKRYKeyPair keys = makeKeys();
    Identity last = makeIdentity("CN=0", nullptr, {}, keys);
    std::string text = last.pem();
    for (long i = 1; i < count; ++i) {
        last = makeIdentity("CN=" + std::to_string(i), &last, {}, keys);
        text += last.pem();
    }
    const TempDir dir;
    dir.write("pem", text);
    if (asPkcs7) dir.run("openssl crl2pkcs7 -nocrl -certfile pem -outform DER -out pkcs7");
    loadRepeatedly(state, asPkcs7 ? zovPkcs7Chain : zovPemChain, dir / (asPkcs7 ? "pkcs7" : "pem"), count);
}

void LoadPemChain(benchmark::State& state, long count) { loadChain(state, count, false); }
void LoadPkcs7Chain(benchmark::State& state, long count) { loadChain(state, count, true); }

BENCHMARK_CAPTURE(LoadPemChain, 1000, 1000)->Name("LoadPemChain/zov-1000");
BENCHMARK_CAPTURE(LoadPemChain, 10000, 10000)->Name("LoadPemChain/zov-10000");
BENCHMARK_CAPTURE(LoadPkcs7Chain, 1000, 1000)->Name("LoadPkcs7Chain/zov-1000");
BENCHMARK_CAPTURE(LoadPkcs7Chain, 10000, 10000)->Name("LoadPkcs7Chain/zov-10000");

}  // namespace
