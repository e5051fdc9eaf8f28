// Opens any store from an image, and reads it. That never changes the image, and a key database that takes a new
// password has the same keys afterwards. The databases in corpus/opener/ were made with QuickFactory and "password".
// Seeds: x509/PKITS_data/pkcs12/Good*.p12
// Seeds: x509/PKITS_data/certs/Good*.crt
// Seeds: x509/PKITS_data/smime/SignedValidSig*.eml
// Seeds: x509/cryptography*.pem
// Seeds: pkcs7/*
#include "der_mutator.h"
#include "support/derivation.h"
#include "support/keydb.h"

#include <zov/runtime/zovutility.h>

#include <cstdlib>

namespace {

using namespace zovtest;
using namespace zovtest::keydb;
using Store = ZOVDataStore;

std::unique_ptr<Store> open(ZOVString& image, const ZOVPasswordEncryptor& password, bool readOnly) {
    const ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory(kQuickFactory.duplicate());
    return own(ZOVUtility::openDataStoreString(password, image, readOnly, factory));
}

template <class Work>
bool succeeds(Work work) {
    try {
        work();
        return true;
    } catch (const ZOVException&) {
        return false;
    }
}

void readAll(const Store& store) {
    for (const auto at = own(store.getCrlIterator()); own(store.getNextCrlItem(*at));) continue;
    for (const auto at = own(store.getCertIterator()); const auto item = own(store.getNextCertItem(*at));) {
        byLabel(store, Store::CERT_INDEX_LABEL, item->getLabelAsString().view());
        labelsOf(store, Store::CERT_INDEX_SUBJECT_NAME, item->getCertificate()->tbsCertificate.subject);
    }
    for (const auto at = own(store.getKeyCertIterator()); own(store.getNextKeyCertItem(*at));) continue;
    for (const auto at = own(store.getKeyCertReqIterator()); own(store.getNextKeyCertReqItem(*at));) continue;
}

std::string keysOf(const Store& store) {
    return labelsOf(store, Store::KEYCERT_INDEX_ALL) + labelsOf(store, Store::KEYCERTREQ_INDEX_ALL);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view input = zov::asText({data, size});
    if (asksForLongDerivation(input)) return 0;
    const ZOVPasswordEncryptor password = passwordOf("password"), next = passwordOf("next");
    ZOVString image(input);
    std::unique_ptr<Store> store;
    succeeds([&] { readAll(*(store = open(image, password, true))); });
    if (image.view() != input) std::abort();
    if (!store || !store->isKindOf(ZOVDBDataStore::getClassName())) return 0;

    std::string keys;
    if (!succeeds([&] { keys = keysOf(*store), store->setPassword(password, next); })) {
        if (image.view() != input) std::abort();
    } else if (keysOf(*store) != keys) {
        std::abort();
    }
    return 0;
}
