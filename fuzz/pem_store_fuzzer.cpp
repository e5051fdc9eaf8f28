// Opens a PEM store and a PKCS #7 store from bytes. What a store takes in must decode when it is searched.
// Seeds: x509/*.pem
// Seeds: asymmetric/PEM_Serialization/*.pem
// Seeds: asymmetric/Traditional_OpenSSL_Serialization/*.pem
// Seeds: pkcs7/*
// Seeds: x509/PKITS_data/smime/SignedValidSig*.eml

#include <zov/pem/zovp7datastore.h>
#include <zov/runtime/zovexception.h>
#include <zov/x500/asnnames.h>

namespace {

template <class Store, class... Arguments>
void openAndSearch(Arguments&... arguments) {
    std::unique_ptr<ZOVDataStore> store;
    try {
        store = std::make_unique<Store>(arguments..., "label", false);
    } catch (const ZOVException&) {
        return;
    }
    const ZOVASNx500Name name;
    store->getItemCount(ZOVDataStore::CERT_INDEX_SUBJECT_NAME, name);
    store->getItemCount(ZOVDataStore::KEYCERT_INDEX_SUBJECT_NAME, name);
    store->getItemCount(ZOVDataStore::CRL_INDEX_ISSUER_NAME, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    ZOVBuffer secret("123456", 6UL);
    const ZOVPasswordEncryptor password(secret);
    ZOVString input(zov::asText(zov::Bytes(data, size)));
    openAndSearch<ZOVPemDataStore>(password, input);
    openAndSearch<ZOVP7DataStore>(input);
    return 0;
}
