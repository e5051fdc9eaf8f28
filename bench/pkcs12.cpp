// Opening and filling a PKCS #12 store.

#include "decoding.h"
#include "support/items.h"

#include <zov/pkcs12/zovp12datastore.h>

#include <benchmark/benchmark.h>
#include <openssl/pkcs12.h>

namespace {

constexpr char kPassword[] = "password";

ZOVPasswordEncryptor password() { return zovtest::passwordOf(kPassword); }

ZOVBuffer label(size_t number) { return zovtest::labelDer("entry " + std::to_string(number)); }

// The real roots, made distinct in the last bytes of their signatures.
std::vector<ZOVCertItem> certificates(size_t count) {
    std::vector<std::string> roots;
    for (const std::string& file : zovtest::caCertificateFiles()) {
        roots.push_back(zovtest::pemBodies(zovtest::readFile(file)).at(0));
    }
    std::vector<ZOVCertItem> items;
    for (size_t i = 0; i < count; ++i) {
        std::string der = roots[i % roots.size()];
        der[der.size() - 2] = static_cast<char>(i >> 8);
        der.back() = static_cast<char>(i);
        items.emplace_back(zovtest::bufferOf(der), label(i));
    }
    return items;
}

std::vector<ZOVKeyCertItem> pairs(size_t count) {
    const zovtest::Identity ca = zovtest::makeCa();
    std::vector<ZOVKeyCertItem> items;
    for (size_t i = 0; i < count; ++i) {
        const zovtest::Identity leaf = zovtest::makeLeaf(ca);
        items.emplace_back(ZOVKeyItem(leaf.privateKey, label(i)), ZOVCertItem(*leaf.certificate, label(i)));
    }
    return items;
}

// One batch, under triple DES.
ZOVString fileOf(const auto& items) {
    ZOVString image;
    ZOVP12DataStoreImpl store(password(), image, false);
    for (const auto& item : items) store.insertItem(item, false);
    store.commitCurrentVersion();
    return image;
}

// Each certificate taken from the store and decoded as completely as d2i_X509 decodes it, names prepared for matching
// as d2i_X509 makes their canonical form. None if one does not decode.
size_t countWithZov(ZOVString& image) {
    const ZOVP12DataStoreImpl store(password(), image, true);
    const std::unique_ptr<ZOVDataStore::Iterator> iterator(store.getCertIterator());
    size_t count = 0;
    while (const std::unique_ptr<ZOVCertItem> item{store.getNextCertItem(*iterator)}) {
        const ZOVSharedPtr<ZOVASNx509Certificate> certificate = item->getCertificate();
        if (!certificate) return 0;
        bench::prepareNames(*certificate);
        if (!bench::decodeContents(*certificate)) return 0;
        ++count;
    }
    return count;
}

size_t countWithOpenSsl(ZOVString& image) {
    const unsigned char* in = zov::asBytes(image.view()).data();
    const std::unique_ptr<PKCS12, decltype(&PKCS12_free)> file(d2i_PKCS12(nullptr, &in, std::ssize(image.view())),
                                                               PKCS12_free);
    STACK_OF(X509)* found = nullptr;
    const int count = PKCS12_parse(file.get(), kPassword, nullptr, nullptr, &found) ? sk_X509_num(found) : 0;
    sk_X509_pop_free(found, X509_free);
    return static_cast<size_t>(count);
}

// Each side checks the MAC of a file of certificates under triple DES, decrypts it and decodes every certificate
// completely, the names normalised, the key imported and the extensions' values included: ours takes each from the
// store and decodes the rest, and OpenSSL's PKCS12_parse hands each out from d2i_X509, which decodes as much. The rate
// of entries stays level as long as the time is linear.
void openStore(benchmark::State& state, size_t (*count)(ZOVString&), size_t entries) {
    ZOVString image = fileOf(certificates(entries));
    for ([[maybe_unused]] auto iteration : state) {
        if (count(image) != entries) return state.SkipWithError("certificates are missing");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(entries));
}

template <class Item>
void fillStore(benchmark::State& state, std::vector<Item> (*make)(size_t), size_t entries) {
    const std::vector<Item> items = make(entries);
    for ([[maybe_unused]] auto iteration : state) fileOf(items);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(entries));
}

BENCHMARK_CAPTURE(openStore, zov, countWithZov, 1'000)->Name("OpenPkcs12/zov");
BENCHMARK_CAPTURE(openStore, openssl, countWithOpenSsl, 1'000)->Name("OpenPkcs12/openssl");
BENCHMARK_CAPTURE(openStore, small, countWithZov, 1'000)->Name("OpenPkcs12/zov-1000");
BENCHMARK_CAPTURE(openStore, large, countWithZov, 10'000)->Name("OpenPkcs12/zov-10000");
BENCHMARK_CAPTURE(fillStore, small, certificates, 1'000)->Name("FillPkcs12Certs/zov-1000");
BENCHMARK_CAPTURE(fillStore, large, certificates, 10'000)->Name("FillPkcs12Certs/zov-10000");
BENCHMARK_CAPTURE(fillStore, smallPairs, pairs, 1'000)->Name("FillPkcs12Pairs/zov-1000");
BENCHMARK_CAPTURE(fillStore, largePairs, pairs, 10'000)->Name("FillPkcs12Pairs/zov-10000");

}  // namespace
