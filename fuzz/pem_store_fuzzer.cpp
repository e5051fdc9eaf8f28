// Opens a PEM store and a PKCS #7 store from a file. What a store takes in must decode when it is searched, be found
// by its subject, and still be there after an insertion has rewritten the file. DER is tried under the PEM labels too.
// Seeds: x509/*.pem
// Seeds: x509/PKITS_data/crls/Good*.crl
// Seeds: asymmetric/DER_Serialization/*.der
// Seeds: asymmetric/PEM_Serialization/*.pem
// Seeds: asymmetric/Traditional_OpenSSL_Serialization/*.pem
// Seeds: pkcs7/*
// Seeds: x509/PKITS_data/smime/SignedValidSig*.eml

#include "der_mutator.h"
#include "support/derivation.h"
#include "support/pki.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pem/zovp7datastore.h>
#include <zov/runtime/zovexception.h>
#include <zov/x500/asnnames.h>

#include <algorithm>
#include <vector>

namespace {

using namespace zovtest;

struct Census {
    unsigned long certificates, keys, crls;
};

// The index that finds certificates by subject gives what a walk over them finds.
void checkSubjects(const ZOVDataStore& store) {
    std::vector<ZOVSharedPtr<ZOVASNx509Certificate>> certificates;
    const std::unique_ptr<ZOVDataStore::Iterator> iterator(store.getCertIterator());
    while (const std::unique_ptr<ZOVCertItem> item{store.getNextCertItem(*iterator)}) {
        certificates.push_back(item->getCertificate());
    }
    for (const auto& wanted : certificates) {
        const ZOVASNx500Name& subject = wanted->tbsCertificate.subject;
        const ZOVBuffer der = ZOVASNUtility::getDEREncoding(subject);
        const auto count = std::count_if(certificates.begin(), certificates.end(), [&](const auto& certificate) {
            return ZOVASNUtility::getDEREncoding(certificate->tbsCertificate.subject).compare(der) == 0;
        });
        if (store.getItemCount(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, subject) != static_cast<unsigned long>(count)) {
            std::abort();
        }
    }
}

// A rewrite may bring a key and its certificate together, so a pair counts as one of each.
Census search(const ZOVDataStore& store) {
    checkSubjects(store);
    const ZOVASNx500Name name;
    store.getItemCount(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, name);
    store.getItemCount(ZOVDataStore::KEYCERT_INDEX_SUBJECT_NAME, name);
    store.getItemCount(ZOVDataStore::CRL_INDEX_ISSUER_NAME, name);
    const unsigned long pairs = store.getItemCount(ZOVDataStore::KEYCERT_INDEX_ALL, name);
    return {pairs + store.getItemCount(ZOVDataStore::CERT_INDEX_ALL, name),
            pairs + store.getItemCount(ZOVDataStore::KEY_INDEX_ALL, name),
            store.getItemCount(ZOVDataStore::CRL_INDEX_ALL, name)};
}

template <class Store, class... Password>
void exerciseStore(std::string_view content, const Password&... password) {
    static const TempDir folder;
    static const ZOVCertItem newcomer(bufferOf(makeCa().der()), ZOVBuffer());
    const std::string path = folder.write("store", content);
    std::unique_ptr<Store> store;
    try {
        store = std::make_unique<Store>(password..., path.c_str(), "label", false);
    } catch (const ZOVException&) {
        return;
    }
    const Census before = search(*store);
    try {
        store->insertItem(newcomer);
    } catch (const ZOVException&) {
        return;  // The rewrite would lose something.
    }
    store.reset();
    const Census after = search(Store(password..., path.c_str(), "label", true));
    if (after.certificates < before.certificates || after.keys < before.keys || after.crls < before.crls) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string_view input = zov::asText({data, size});
    if (asksForLongDerivation(input)) return 0;
    ZOVBuffer secret("123456", 6UL);
    const ZOVPasswordEncryptor password(secret);
    exerciseStore<ZOVPemDataStore>(input, password);
    exerciseStore<ZOVP7DataStore>(input);
    if (!input.starts_with('\x30')) return 0;
    for (const char* label : {"CERTIFICATE", "CRL", "X509 CRL", "PRIVATE KEY", "ENCRYPTED PRIVATE KEY",
                              "RSA PRIVATE KEY", "DSA PRIVATE KEY", "SECRET KEY"}) {
        exerciseStore<ZOVPemDataStore>(pemOf(label, input), password);
    }
    return 0;
}
