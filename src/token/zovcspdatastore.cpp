// The provider store, and the key-management store that searches its root and CA containers.
#include <zov/token/zovcspdatastore.h>

#include "runtime/owned.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/x509/x509.h>

using zov::owned;

ZOVCspDataStore::ZOVCspDataStore(const ZOVCspManager& manager) : ManagerStore(manager) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore::ZOVCspDataStore");
}

ZOVCspDataStore::ZOVCspDataStore(const ZOVCspManager& primary, const ZOVCspManager* root, const ZOVCspManager* ca)
    : ManagerStore(primary) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore::ZOVCspDataStore(3)");
    if (!root && !ca) return;
    if (!root || !ca) ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "ZOVCspDataStoreImpl bad construction");
    root_ = owned(root->duplicate());
    ca_ = owned(ca->duplicate());
}

ZOVCspDataStore::ZOVCspDataStore(const ZOVCspDataStore& other) : ZOVCspDataStore(*other.manager_) {
    if (!other.root_) return;
    root_ = owned(other.root_->duplicate());
    ca_ = owned(other.ca_->duplicate());
}

ZOVCspDataStore::~ZOVCspDataStore() {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore::~ZOVCspDataStore");
    manager_.reset();
    root_.reset();
    ca_.reset();
}

ZOVCspDataStore* ZOVCspDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore::duplicate()");
    return new ZOVCspDataStore(*this);
}

ZOVCspManager& ZOVCspDataStore::managerFor(const ZOVCertItem& item) {
    if (!root_) return *manager_;
    return ZOVKRYUtility::isSelfIssued(*item.getCertificate()) ? *root_ : *ca_;
}

bool ZOVCspDataStore::isReadOnly() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:isDataStoreReadOnly()");
    return false;
}

bool ZOVCspDataStore::isEmpty() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:isEmpty()");
    return false;
}

bool ZOVCspDataStore::isLoginRequired() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:isLoginRequired()");
    return false;
}

void ZOVCspDataStore::login(const ZOVPasswordEncryptor&) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:login(ZOVBuffer)");
}

void ZOVCspDataStore::logout() { ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:logout(void)"); }

void ZOVCspDataStore::setPassword(const ZOVPasswordEncryptor&, const ZOVPasswordEncryptor&) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:setPassword(ZOVPasswordEncryptor,ZOVPasswordEncryptor)");
}

ZOVString ZOVCspDataStore::getLabel() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVCspDataStore:getLabel(void)");
    return {};
}

// ZOVKMCspDataStore

ZOVKMCspDataStore::ZOVKMCspDataStore(const ZOVCspManager& primary, const ZOVCspManager* root, const ZOVCspManager* ca)
    : ZOVCspDataStore(primary, root, ca) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore::ZOVKMCspDataStore");
}

ZOVKMCspDataStore::ZOVKMCspDataStore(const ZOVKMCspDataStore& other) : ZOVCspDataStore(other) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore::copy");
}

ZOVKMCspDataStore* ZOVKMCspDataStore::duplicate() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore::duplicate");
    return new ZOVKMCspDataStore(*this);
}

ZOVDataStore::Iterator* ZOVKMCspDataStore::getCertIterator() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore::getCertIterator()");
    if (!root_) return ZOVCspDataStore::getCertIterator();
    auto* const iterator = new ZOVCspDataStoreIterator(root_->getCertIterator());
    iterator->origin_ = ZOVCspDataStoreIterator::Origin::Root;
    return iterator;
}

ZOVCertItem* ZOVKMCspDataStore::getNextCertItem(Iterator& iterator) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore::getCertNextItem(Iterator)");
    using Origin = ZOVCspDataStoreIterator::Origin;
    auto& position = static_cast<ZOVCspDataStoreIterator&>(checked(iterator));
    if (!root_ || position.origin_ == Origin::Primary) return manager_->getNextCertItem(*position.cursor);
    if (position.origin_ == Origin::Root) {
        if (ZOVCertItem* const item = root_->getNextCertItem(*position.cursor)) return item;
        ZOVCspManager::Iterator* const next = ca_->getCertIterator();
        if (next != position.cursor.get()) position.cursor.reset(next);
        position.origin_ = Origin::CA;
    }
    return ca_->getNextCertItem(*position.cursor);
}

ZOVCertItem* ZOVKMCspDataStore::getItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore:getItem(CertUniqueIndex)");
    if (!root_) return ZOVCspDataStore::getItem(index, key);
    ZOVCertItem* const item = root_->getItem(index, key);
    return item ? item : ca_->getItem(index, key);
}

ZOVCertItemContainer* ZOVKMCspDataStore::getItems(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore:getItems(CertMultiIndex)");
    if (!root_) return ZOVCspDataStore::getItems(index, key);
    auto items = owned(root_->getItems(index, key));
    auto more = owned(ca_->getItems(index, key));
    if (!items) return more.release();
    ZOV_TRACE_MESSAGE(ZOVTrace::DB, "ZOVCspDataStore:getItems - xfer CA container");
    while (more && more->size() != 0) items->push_back(owned(more->pop_front()));
    return items.release();
}

unsigned long ZOVKMCspDataStore::getItemCount(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore:getItemCount(CertMultiIndex)");
    if (!root_) return ZOVCspDataStore::getItemCount(index, key);
    const unsigned long roots = root_->getItemCount(index, key);
    return roots + ca_->getItemCount(index, key);
}

long ZOVKMCspDataStore::createSelfSignCertificate(const ZOVString& name, const ZOVBuffer& firstValue,
                                                  const ZOVASNValidity& validity, const ZOVASNAlgorithmID& algorithm,
                                                  const ZOVBuffer& secondValue) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "ZOVKMCspDataStore::createSelfSignCertificate");
    return manager_->createSelfSignCertificate(name, firstValue, validity, algorithm, secondValue);
}
