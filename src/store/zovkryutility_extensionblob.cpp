// Data that a store keeps with the certificate of an entry.
#include "runtime/owned.h"

#include <zov/asn1/asnstrng.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/store/zovdatastore.h>
#include <zov/x509/keystructures.h>
#include <zov/x509/x509.h>

namespace {

constexpr char kSource[] = "src/zovkryutility";

// Decoding is only a check: the caller gets the parameters as the certificate has them.
template <class Parameters>
ZOVBuffer domainParameters(const ZOVASNx509Certificate& certificate) {
    const ZOVBuffer der =
        ZOVASNUtility::getDEREncoding(certificate.tbsCertificate.subjectPublicKeyInfo.algorithm.parameters);
    Parameters checked;
    ZOVASNUtility::setDEREncoding(der.get(), checked);
    return der;
}

}  // namespace

int ZOVKRYUtility::getExtensionBlob(const ZOVDataStore& store, const ZOVString& label, const ZOVASNObjectID& id,
                                    ZOVBuffer& value) {
    ZOV_TRACE_SCOPE(ZOVTrace::KRY, "getExtensionBlob");
    const ZOVKRYAlgorithmFactory* const factory = store.getAlgorithmFactory();
    const bool encrypted = id.is_equal(ZOVASNOID::VALUE_ZOV_EncryptedSymmetricKey);
    value.clear();

    ZOVASNUTF8String name;
    ZOVASNUtility::setUTF8String(name, label.c_str());
    ZOVASNx509Certificate certificate;
    ZOVKRYKey key;
    if (const auto pair = zov::owned(store.getItem(ZOVDataStore::KEYCERT_INDEX_LABEL, name))) {
        pair->getCertificate(certificate);
        key = pair->getKey();
    } else if (const auto item = zov::owned(store.getItem(ZOVDataStore::CERT_INDEX_LABEL, name))) {
        if (encrypted) return ZOVKRY_ERR_DECRYPTION_FAILED;
        item->getCertificate(certificate);
    } else {
        return ZOVDB_ERR_QUERY_RECORD_FAILED;
    }

    const bool agreement = id.is_equal(ZOVASNOID::VALUE_ZOV_DiffieHellmanParms);
    if (agreement && key.getAlgorithm() == ZOVKRYKey::ALGORITHM_EC) {
        value = domainParameters<ZOVASNECParameters>(certificate);
    } else if (agreement && key.getAlgorithm() == ZOVKRYKey::ALGORITHM_DH) {
        value = domainParameters<ZOVASNDHParms>(certificate);
    } else if (id.is_equal(ZOVASNOID::VALUE_ZOV_DSAParms) && key.getAlgorithm() == ZOVKRYKey::ALGORITHM_DSA) {
        value = domainParameters<ZOVASNDssParms>(certificate);
    } else if (const auto* extension = ZOVASNUtility::getExtension(certificate.tbsCertificate.extensions.value, id)) {
        const ZOVASNCBuffer octets(extension->extnValue.bytes());
        value = encrypted ? decryptData_RSAPKCS(key, octets, nullptr, factory) : ZOVBuffer(octets);
    } else {
        return ZOVKRY_ERR_INVALID_KEY;
    }
    return 0;
}
