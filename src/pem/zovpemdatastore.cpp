// The life of a PEM store: opening, copying, inserting and writing back.
#include <zov/pem/zovpemdatastore.h>

#include "pem/certindex.h"
#include "pem/items.h"
#include "store/pem.h"
#include "store/replacefile.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryalgorithmfactory.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/pkcs12/zovp12datastore.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovutility.h>

#include <vector>

namespace {

constexpr char kSource[] = "zovpemdatastore";

using Factory = ZOVSharedPtr<const ZOVKRYAlgorithmFactory>;

template <class Item>
void copyItems(const zov::ItemContainer<Item>& from, zov::ItemContainer<Item>& to) {
    for (const Item* item : from) to.push_back(std::make_unique<Item>(*item));
}

// No key that the reader stores has an encrypted form.
ZOVBuffer encryptedKey(const ZOVKeyItem& item, const ZOVPasswordEncryptor& password) {
    ZOVASNPrivateKeyInfo key(ASN_SECURE);
    item.getKeyInfo(key);
    ZOVASNEncryptedPrivateKeyInfo encrypted;
    ZOVKRYUtility::getEncryptedPrivateKeyInfo(ZOVP12DataStoreImpl::DefaultEncryptionAlgorithm, key,
                                              password.getPassword().get(), encrypted, nullptr);
    return ZOVASNUtility::getDEREncoding(encrypted);
}

constexpr std::string_view kCertificateLabel = "CERTIFICATE";
constexpr std::string_view kKeyLabel = "ENCRYPTED PRIVATE KEY";

void traceNotWritten(const ZOVString& fileName, const char* what, int error) {
    ZOV_TRACE_EVENT(ZOVTrace::DB, ZOVTrace::EXCEPTION,
                    "write-back failed:" << fileName.view() << ": " << what << " " << error);
}

}  // namespace

ZOVPemDataStore::ZOVPemDataStore(Factory factory) : certIndex_(std::make_unique<zov::pem::CertIndex>()) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore()");
    useFactory(std::move(factory));
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPasswordEncryptor& password, const unsigned char* bytes, unsigned int count,
                                 const char* label, bool readOnly, Factory factory)
    : certIndex_(std::make_unique<zov::pem::CertIndex>()), password_(password), readOnly_(readOnly) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore(const unsigned char *)");
    useFactory(std::move(factory));
    readText(password, zov::asText(zov::Bytes(bytes, bytes ? count : 0)), label);
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPasswordEncryptor& password, const char* fileName, const char* label,
                                 bool readOnly, Factory factory)
    : certIndex_(std::make_unique<zov::pem::CertIndex>()), password_(password), readOnly_(readOnly) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore(const char *fname)");
    useFactory(std::move(factory));
    ZOVBuffer content;
    if (readFile(fileName, content) != 0) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_DATA, "not PEM or binary encoding");
    readTextOrCertificate(content.bytes(), label);
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPasswordEncryptor& password, ZOVString& text, const char* label,
                                 bool readOnly, Factory factory)
    : certIndex_(std::make_unique<zov::pem::CertIndex>()), password_(password), readOnly_(readOnly) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ZOVPemDataStore(const char *fname)");
    useFactory(std::move(factory));
    readTextOrCertificate(zov::asBytes(text.view()), label);
}

ZOVPemDataStore::ZOVPemDataStore(const ZOVPemDataStore& other)
    : ZOVDataStore(other),
      certIndex_(std::make_unique<zov::pem::CertIndex>(*other.certIndex_)),
      crlItems_(other.crlItems_),
      password_(other.password_),
      fileName_(other.fileName_),
      path_(other.path_),
      unreadBlocks_(other.unreadBlocks_),
      longBodies_(other.longBodies_),
      crlLabels_(other.crlLabels_),
      readOnly_(other.readOnly_),
      rewriteLosesData_(other.rewriteLosesData_) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::ctor(const ZOVPemDataStore& rhs)");
    ZOVDataStore::setAlgorithmFactory(other.getAlgorithmFactory()->duplicate());
    copyItems(other.certItems_, certItems_);
    copyItems(other.keyCertItems_, keyCertItems_);
    copyItems(other.keyItems_, keyItems_);
}

ZOVPemDataStore::~ZOVPemDataStore() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "~ZOVPemDataStore()");
    writeBack(encodeText);
}

ZOVDataStore* ZOVPemDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVPemDataStore::duplicate(void) const");
    return new ZOVPemDataStore(*this);
}

void ZOVPemDataStore::useFactory(Factory factory) {
    if (factory) {
        ZOVDataStore::setAlgorithmFactory(std::move(factory));
    } else {
        ZOVDataStore::setAlgorithmFactory(ZOVKRYUtility::getDefaultNonFIPSAlgorithmFactory()->duplicate());
    }
}

int ZOVPemDataStore::readFile(const char* fileName, ZOVBuffer& content) {
    if (fileName) fileName_ = fileName;
    path_ = zov::resolvePath(fileName_);
    content.setSensitiveData();
    return ZOVUtility::readBinaryFile(fileName_, content);
}

bool ZOVPemDataStore::isReadOnly() const { return readOnly_; }

bool ZOVPemDataStore::isEmpty() const { return certItems_.size() + keyCertItems_.size() + keyItems_.size() == 0; }

ZOVString ZOVPemDataStore::getLabel() const { return fileName_; }

int ZOVPemDataStore::insertItem(const ZOVCertItem& item) {
    if (readOnly_) ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "read only");
    if (rewriteLosesData_ && !fileName_.empty()) {
        ZOV_THROW(ZOVException, ZOVDB_ERR_DB_WRITE_FAILED, "a rewrite would lose part of the file");
    }
    if (contains(item)) return 0;
    certItems_.push_back(std::make_unique<ZOVCertItem>(item));
    dirty_ = true;
    // Into an empty store goes even an item that does not decode, and the index can then no longer answer.
    ZOVSharedPtr<ZOVASNx509Certificate> certificate;
    try {
        certificate = item.getCertificate();
    } catch (const ZOVException&) {
        // As the list walk will throw.
    }
    if (certificate) {
        certIndex_->append(*certificate, false);
    } else {
        certIndex_->spoil();
    }
    return 1;
}

void ZOVPemDataStore::writeBack(ZOVBuffer (*encode)(const ZOVPemDataStore&)) noexcept {
    if (!std::exchange(dirty_, false) || fileName_.empty()) return;
    try {
        const int error = zov::replaceFile(path_, encode(*this).bytes()).error;
        if (error != 0) traceNotWritten(fileName_, "errno", error);
    } catch (const ZOVException& e) {
        traceNotWritten(fileName_, "error", e.getError());
    } catch (...) {
        traceNotWritten(fileName_, "error", ZOVDB_ERR_DB_WRITE_FAILED);
    }
}

ZOVBuffer ZOVPemDataStore::encodeText(const ZOVPemDataStore& store) {
    // The keys are encrypted first, so that the text is reserved at its full length: a secure buffer that grew would
    // copy and wipe all that it held each time.
    std::vector<ZOVBuffer> pairKeys, loneKeys;
    pairKeys.reserve(store.keyCertItems_.size());
    loneKeys.reserve(store.keyItems_.size());
    for (const ZOVKeyCertItem* item : store.keyCertItems_)
        pairKeys.push_back(encryptedKey(item->getKeyItem(), store.password_));
    for (const ZOVKeyItem* item : store.keyItems_) loneKeys.push_back(encryptedKey(*item, store.password_));

    std::vector<ZOVBuffer> certificates;
    certificates.reserve(store.certItems_.size());
    for (unsigned long at = 0; at < store.certItems_.size(); ++at) {
        certificates.push_back(zov::pem::checkedDER(store.certItems_, *store.certIndex_, at));
    }
    const auto asRead = [&](const ZOVBuffer& der) -> const ZOVBuffer& {
        const auto longBody = store.longBodies_.find(der);
        return longBody == store.longBodies_.end() ? der : longBody->second;
    };
    const auto crlLabel = [&](const ZOVBuffer& der) -> std::string_view {
        const auto label = store.crlLabels_.find(der);
        return label == store.crlLabels_.end() ? "CRL" : label->second;
    };

    size_t length = store.unreadBlocks_.size();
    const auto count = [&](const ZOVBuffer& der, std::string_view label) {
        length += zov::pemLength(der.size(), label.size());
    };
    for (const ZOVBuffer& der : certificates) count(asRead(der), kCertificateLabel);
    for (unsigned long at = 0; at < pairKeys.size(); ++at) {
        count(asRead(store.keyCertItems_[at]->getCertItem().getCertificateDER()), kCertificateLabel);
        count(pairKeys[at], kKeyLabel);
    }
    for (const ZOVBuffer& der : loneKeys) count(der, kKeyLabel);
    for (const ZOVSharedPtr<ZOVCrlItem>& item : store.crlItems_) {
        const ZOVBuffer der = item->getCrlDER();
        count(asRead(der), crlLabel(der));
    }

    // The unread blocks may hold plain keys.
    ZOVASNBuffer text(ASN_SECURE);
    text.reserve(length);
    const auto write = [&](const ZOVBuffer& der, std::string_view label) { zov::appendPem(text, der.get(), label); };
    for (const ZOVBuffer& der : certificates) write(asRead(der), kCertificateLabel);
    for (unsigned long at = 0; at < pairKeys.size(); ++at) {
        write(asRead(store.keyCertItems_[at]->getCertItem().getCertificateDER()), kCertificateLabel);
        write(pairKeys[at], kKeyLabel);
    }
    for (const ZOVBuffer& der : loneKeys) write(der, kKeyLabel);
    for (const ZOVSharedPtr<ZOVCrlItem>& item : store.crlItems_) {
        const ZOVBuffer der = item->getCrlDER();
        write(asRead(der), crlLabel(der));
    }
    text.append(store.unreadBlocks_.get());
    return ZOVBuffer(std::move(text));
}
