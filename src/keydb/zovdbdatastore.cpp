// The key-database store: its life, its changes and its password.
#include <zov/keydb/zovdbdatastore.h>

#include "keydb/zovdbdatastoreimpl.h"
#include "runtime/owned.h"
#include "store/keyitem.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/keydb/zovdbutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

constexpr char kSource[] = "zovdbdatastore";

using Impl = ZOVDBDataStoreImpl;

/// Keeps what `change` did if it returns true, and undoes it if it returns false or throws.
template <class Change>
bool atomically(ZOVDBManager& manager, Change change) {
    manager.begin();
    try {
        if (change()) {
            manager.commit();
            return true;
        }
    } catch (...) {
        manager.rollback();
        throw;
    }
    manager.rollback();
    return false;
}

// The old item goes first, so that the new one may have the same unique keys.
template <class Item>
int replaceItem(ZOVDataStore& store, ZOVDBManager& manager, const Item& oldItem, const Item& newItem) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "updateItem");
    return atomically(manager, [&] { return store.deleteItem(oldItem) && store.insertItem(newItem); });
}

void insertRecord(const Impl& store, const ZOVKeyCertItem& item, const ZOVBuffer& password) {
    ZOVASNKeyRecord record;
    store.manager->insertKeyRecord(ZOVDBUtility::buildASNRecord(item, record, password, store.usePBES2));
}

void insertRecord(const Impl& store, const ZOVKeyCertReqItem& item, const ZOVBuffer& password) {
    ZOVASNKeyPairRecord record;
    store.manager->insertKeyPairRecord(ZOVDBUtility::buildASNRecord(item, record, password, store.usePBES2));
}

template <class Item>
int deleteBySignature(ZOVDBManager& manager, const Item& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "deleteItem");
    ZOVASNx509Certificate certificate;
    item.getCertificate(certificate);
    return manager.deleteKeyRecord(ZOVDBManager::KEY_RECORD_SIGNATURE, certificate.signatureValue);
}

bool isSigned(const ZOVKeyCertReqItem& item) {
    try {
        ZOVASNCertificationRequest request;
        item.getCertificationRequest(request);
        return true;
    } catch (const ZOVException&) {
        return false;
    }
}

// A new item is trusted, and must not make a trust anchor of one that was not.
template <class Item>
Item withMarksOf(const ZOVStoreItem& original, Item item) {
    item.setTrusted(original.isTrusted());
    item.setDefault(original.isDefault());
    return item;
}

}  // namespace

ZOVDBDataStore::ZOVDBDataStore(const ZOVDBManager& manager, const ZOVPasswordEncryptor& password, bool usePBES2) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    impl_ = std::make_unique<Impl>(manager, password, usePBES2);
}

ZOVDBDataStore::ZOVDBDataStore(const ZOVDBDataStore& other)
    : ZOVDBDataStore(*other.impl_->manager, other.impl_->password, other.impl_->usePBES2) {
    if (const auto& factory = other.sharedAlgorithmFactory()) ZOVDataStore::setAlgorithmFactory(factory->duplicate());
}

ZOVDBDataStore::~ZOVDBDataStore() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    impl_.reset();
}

ZOVDBDataStore* ZOVDBDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return new ZOVDBDataStore(*this);
}

// Inserting

int ZOVDBDataStore::insertItem(const ZOVStoreItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    if (const auto* const pair = dynamic_cast<const ZOVEncKeyCertItem*>(&item)) {
        const ZOVKeyItem key = zov::decryptKey(pair->getEncKeyInfo(), impl_->getDBPassword(), item.getLabelDER());
        insertItem(withMarksOf(item, ZOVKeyCertItem(key, pair->getCertItem())));
        return 1;
    }
    if (const auto* const pending = dynamic_cast<const ZOVEncKeyCertReqItem*>(&item)) {
        const ZOVKeyItem key = zov::decryptKey(pending->getPrivateEncKeyItem().getEncKeyInfo(), impl_->getDBPassword(),
                                               item.getLabelDER());
        ZOVASNCertificationRequest request;
        pending->getCertificationRequest(request);
        insertItem(withMarksOf(item, ZOVKeyCertReqItem(key, request)));
        return 1;
    }
    if (!item.isKindOf(ZOVEncKeyItem::getClassName())) {
        ZOV_TRACE_MESSAGE(ZOVTrace::DB, "Unknown ZOVStoreItem type" << item.getInstanceName().view());
    }
    return 0;
}

int ZOVDBDataStore::insertItem(const ZOVCrlItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    ZOVASNCRLRecord record;
    impl_->manager->insertCRLRecord(ZOVDBUtility::buildASNRecord(item, record));
    return 1;
}

int ZOVDBDataStore::insertItem(const ZOVCertItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    ZOVASNKeyRecord record;
    impl_->manager->insertKeyRecord(ZOVDBUtility::buildASNRecord(item, record));
    return 1;
}

int ZOVDBDataStore::insertItem(const ZOVKeyCertItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    insertRecord(*impl_, item, impl_->getDBPassword());
    return 1;
}

int ZOVDBDataStore::insertItem(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    ZOVKeyCertReqItem copy(item);
    if (!isSigned(item)) copy.signCertificationRequest(nullptr);
    insertRecord(*impl_, copy, impl_->getDBPassword());
    return 1;
}

int ZOVDBDataStore::insertItem(const ZOVKeyItem&) { return 0; }

// Updating

int ZOVDBDataStore::updateItem(const ZOVCrlItem& oldItem, const ZOVCrlItem& newItem) {
    return replaceItem(*this, *impl_->manager, oldItem, newItem);
}

int ZOVDBDataStore::updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) {
    return replaceItem(*this, *impl_->manager, oldItem, newItem);
}

int ZOVDBDataStore::updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) {
    return replaceItem(*this, *impl_->manager, oldItem, newItem);
}

int ZOVDBDataStore::updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) {
    return replaceItem(*this, *impl_->manager, oldItem, newItem);
}

int ZOVDBDataStore::updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    const auto pair = withMarksOf(certificate, ZOVKeyCertItem(request.getPrivateKeyItem(), certificate));
    int deleted = 0;
    atomically(*impl_->manager, [&] {
        if (!insertItem(pair)) return false;
        deleted = deleteItem(request);
        return true;
    });
    return deleted;
}

int ZOVDBDataStore::updateItem(const ZOVKeyItem&, const ZOVKeyItem&) { return 0; }

// Deleting

int ZOVDBDataStore::deleteItem(const ZOVCrlItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    ZOVASNCertificateList crl;
    item.getCrl(crl);
    return impl_->manager->deleteCRLRecord(ZOVDBManager::CRL_RECORD_SIGNATURE, crl.signatureValue);
}

int ZOVDBDataStore::deleteItem(const ZOVCertItem& item) { return deleteBySignature(*impl_->manager, item); }
int ZOVDBDataStore::deleteItem(const ZOVKeyCertItem& item) { return deleteBySignature(*impl_->manager, item); }

int ZOVDBDataStore::deleteItem(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    ZOVASNCertificationRequestInfo info;
    item.getCertificationRequestInfo(info);
    return impl_->manager->deleteKeyPairRecord(ZOVDBManager::KEY_PAIR_RECORD_SUBJECT_PUBLIC_KEY_INFO,
                                               info.subjectPKInfo);
}

int ZOVDBDataStore::deleteItem(const ZOVKeyItem&) { return 0; }

// The password, and the other queries

void ZOVDBDataStore::setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    const ZOVBuffer password = newPassword.getPassword();
    const auto rewrite = [&](const auto& items) {
        for (const auto* item : items) {
            // The record would stay beside its new copy, under a password that is about to be forgotten.
            if (!deleteItem(*item)) ZOV_THROW(ZOVDBException, ZOVDB_ERR_DB_CORRUPTION, "A key is not in the index");
            insertRecord(*impl_, *item, password);
        }
    };
    // The keys are listed inside the transaction, or another process could add one under the old password meanwhile.
    atomically(*impl_->manager, [&] {
        const ZOVASNNull any;
        const auto pairs = zov::owned(getItems(KEYCERT_INDEX_ALL, any));
        const auto requests = zov::owned(getItems(KEYCERTREQ_INDEX_ALL, any));
        impl_->manager->changePassword(oldPassword, newPassword, false);
        rewrite(*pairs);
        rewrite(*requests);
        return true;
    });
    impl_->password = newPassword;
}

bool ZOVDBDataStore::isReadOnly() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return false;
}

bool ZOVDBDataStore::isLoginRequired() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return false;
}

void ZOVDBDataStore::login(const ZOVPasswordEncryptor&) { ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__); }
void ZOVDBDataStore::logout() { ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__); }

ZOVString ZOVDBDataStore::getLabel() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return impl_->manager->getDBLabel();
}

ZOVDBManager* ZOVDBDataStore::getdbManager() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return impl_->manager.get();
}
