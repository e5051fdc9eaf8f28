// The CNG store, which turns the manager's CryptoAPI key records into CNG ones.
#include <zov/token/zovcspdatastore.h>

#include "runtime/owned.h"

#include <zov/asn1/asnstrng.h>
#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/providerkeyrecord.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

// Inside the class, kSource is the provider store's.
#define ZOV_TRACE_CNG(name) \
    const ZOVTraceSentry zovTraceScope("src/zovmscngdatastore", __LINE__, ZOVTrace::COMMON, name)

namespace {

void adjustKryKey(ZOVKeyCertItem& item) {
    ZOV_TRACE_CNG("adjustKryKey");
    ZOVASNx509Certificate certificate;
    item.getCertificate(certificate);
    const ZOVKRYKey publicKey(certificate.tbsCertificate.subjectPublicKeyInfo);

    ZOVString label = item.getLabelAsString();
    if (const size_t suffix = label.find("##"); suffix != 0 && suffix != ZOVString::npos) label.resize(suffix);

    const ZOVKRYKey key = item.getKey();
    const ZOVBuffer id =
        key.getFormat() == ZOVKRYKey::FORMAT_CAPI ? ZOVCAPIASNKeyRecord(key.getKeyBlob()).getObjectId() : ZOVBuffer();
    const ZOVMSCNGASNKeyRecord record(label, id, publicKey.getKeySizeInBits(),
                                      ZOVASNUtility::getDEREncoding(certificate.tbsCertificate.subject));

    ZOVASNUTF8String text;
    ZOVASNUtility::setUTF8String(text, ZOVBuffer(label));
    item.setLabel(text);
    item.setKey({ZOVKRYKey::TYPE_PRIVATE, publicKey.getAlgorithm(), ZOVKRYKey::FORMAT_MSCNG, record.getBuffer().get()});
}

ZOVKeyCertItem* adjusted(std::unique_ptr<ZOVKeyCertItem> item) {
    if (item) adjustKryKey(*item);
    return item.release();
}

}  // namespace

ZOVMSCNGDataStore::ZOVMSCNGDataStore(const ZOVCspManager& manager) : ZOVCspDataStore(manager) {}

ZOVMSCNGDataStore::ZOVMSCNGDataStore(const ZOVCspManager& primary, const ZOVCspManager* root, const ZOVCspManager* ca)
    : ZOVCspDataStore(primary, root, ca) {
    ZOV_TRACE_CNG("ZOVMSCNGDataStore::ZOVMSCNGDataStore(3)");
}

ZOVMSCNGDataStore* ZOVMSCNGDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore::duplicate()");
    return new ZOVMSCNGDataStore(*this);
}

ZOVKeyCertItem* ZOVMSCNGDataStore::getNextKeyCertItem(Iterator& iterator) const {
    ZOV_TRACE_CNG("ZOVMSCNGDataStore::getKeyCertNextItem(Iterator)");
    return adjusted(zov::owned(ZOVCspDataStore::getNextKeyCertItem(iterator)));
}

ZOVKeyCertItem* ZOVMSCNGDataStore::getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_CNG("ZOVMSCNGDataStore:getItem(KeyCertUniqueIndex)");
    return adjusted(zov::owned(ZOVCspDataStore::getItem(index, key)));
}
