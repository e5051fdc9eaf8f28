// The operations that the provider store and the token store share.
#include <zov/token/zovmanagerstore.h>

#include "token/managers.h"

#include <zov/keydb/zovdbexception.h>
#include <zov/runtime/zovdiagnostics.h>
#include <zov/token/zovbackendexceptions.h>
#include <zov/token/zovcspdatastore.h>
#include <zov/token/zovslotdatastore.h>

// The two stores' records differ only in their component and in the name that they begin with.
#define ZOV_TRACE_STORE(text)                                            \
    ZOV_TRACE_SCOPE(kIsToken<Manager> ? ZOVTrace::COMMON : ZOVTrace::DB, \
                    kIsToken<Manager> ? "ZOVSlotDataStore" text : "ZOVCspDataStore" text)

namespace zov {
namespace {

template <class Manager>
using StoreIterator = std::conditional_t<kIsToken<Manager>, ZOVSlotDataStoreIterator, ZOVCspDataStoreIterator>;

[[noreturn]] void refuseIterator(const char* source) {
    raise<ZOVException>(source, __LINE__, ZOV_ERR_INVALID_ARGUMENT, "The iterator is not compatible with the function");
}

template <class Manager>
bool isIteratorOf(const ZOVDataStore::Iterator& iterator) {
    return iterator.isKindOf(StoreIterator<Manager>::getClassName()) &&
           dynamic_cast<const StoreIterator<Manager>*>(&iterator);
}

// Insertions report repeats with the key database's codes, so that callers need know only those.

template <class Item>
int insertInto(ZOVCspManager& manager, const Item& item, const char* source) {
    try {
        return manager.insertItem(item);
    } catch (const ZOVCAPIException& e) {
        if (e.getError() != ZOVCAPI_ERR_DUP_ENTRY_FAILED) throw;
        raise<ZOVDBException>(source, __LINE__, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
    }
}

template <class Item>
int insertInto(ZOVSlotManager& manager, const Item& item, const char* source) {
    constexpr int kRepeated = std::same_as<Item, ZOVKeyCertReqItem> ? ZOVDB_ERR_DUP_UNIQUE_KEY_SUBJECT_PUBLIC_KEY_INFO
                                                                    : ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE;
    try {
        return manager.insertItem(item);
    } catch (const ZOVPKCS11Exception& e) {
        switch (e.getError()) {
            case ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_LABEL:
                raise<ZOVDBException>(source, __LINE__, ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL);
            case ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_SIGNATURE: raise<ZOVDBException>(source, __LINE__, kRepeated);
            default: throw;
        }
    }
}

}  // namespace

template <class Manager>
ManagerIterator<Manager>& ManagerStore<Manager>::checked(Iterator& iterator) {
    if (!isIteratorOf<Manager>(iterator)) refuseIterator(kSource);
    auto& own = static_cast<ManagerIterator<Manager>&>(iterator);
    if (!own.cursor) refuseIterator(kSource);
    return own;
}

template <class Manager>
Manager& ManagerStore<Manager>::managerFor(const ZOVCertItem&) {
    return *manager_;
}

// Certificates

template <class Manager>
ZOVDataStore::Iterator* ManagerStore<Manager>::getCertIterator() const {
    ZOV_TRACE_STORE("::getCertIterator()");
    return new StoreIterator<Manager>(manager_->getCertIterator());
}

template <class Manager>
ZOVCertItem* ManagerStore<Manager>::getNextCertItem(Iterator& iterator) const {
    ZOV_TRACE_STORE("::getCertNextItem(Iterator)");
    return manager_->getNextCertItem(*checked(iterator).cursor);
}

template <class Manager>
ZOVCertItem* ManagerStore<Manager>::getItem(CertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItem(CertUniqueIndex)");
    return manager_->getItem(index, key);
}

template <class Manager>
ZOVCertItemContainer* ManagerStore<Manager>::getItems(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItems(CertMultiIndex)");
    return certificatesOf(*manager_, index, key);
}

template <class Manager>
unsigned long ManagerStore<Manager>::getItemCount(CertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItemCount(CertMultiIndex)");
    return manager_->getItemCount(index, key);
}

template <class Manager>
int ManagerStore<Manager>::insertItem(const ZOVCertItem& item) {
    ZOV_TRACE_STORE(":insertItem(ZOVCertItem)");
    return insertInto(managerFor(item), item, kSource);
}

template <class Manager>
int ManagerStore<Manager>::updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) {
    ZOV_TRACE_STORE(":updateItem(ZOVCertItem,ZOVCertItem)");
    return managerFor(newItem).updateItem(oldItem, newItem);
}

template <class Manager>
int ManagerStore<Manager>::deleteItem(const ZOVCertItem& item) {
    ZOV_TRACE_STORE(":deleteItem(ZOVCertItem)");
    return managerFor(item).deleteItem(item);
}

// Certificates with their keys

template <class Manager>
ZOVDataStore::Iterator* ManagerStore<Manager>::getKeyCertIterator() const {
    ZOV_TRACE_STORE("::getKeyCertIterator()");
    return new StoreIterator<Manager>(manager_->getKeyCertIterator());
}

template <class Manager>
ZOVKeyCertItem* ManagerStore<Manager>::getNextKeyCertItem(Iterator& iterator) const {
    ZOV_TRACE_STORE("::getKeyCertNextItem(Iterator)");
    return manager_->getNextKeyCertItem(*checked(iterator).cursor);
}

template <class Manager>
ZOVKeyCertItem* ManagerStore<Manager>::getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItem(KeyCertUniqueIndex)");
    return manager_->getItem(index, key);
}

template <class Manager>
ZOVKeyCertItemContainer* ManagerStore<Manager>::getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItems(KeyCertMultiIndex)");
    return manager_->getItems(index, key);
}

template <class Manager>
unsigned long ManagerStore<Manager>::getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItemCount(KeyCertMultiIndex)");
    return manager_->getItemCount(index, key);
}

template <class Manager>
int ManagerStore<Manager>::insertItem(const ZOVKeyCertItem& item) {
    ZOV_TRACE_STORE(":insertItem(ZOVKeyCertItem)");
    return insertInto(*manager_, item, kSource);
}

template <class Manager>
int ManagerStore<Manager>::updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) {
    ZOV_TRACE_STORE(":updateItem(ZOVKeyCertItem,ZOVKeyCertItem)");
    return manager_->updateItem(oldItem, newItem);
}

template <class Manager>
int ManagerStore<Manager>::deleteItem(const ZOVKeyCertItem& item) {
    ZOV_TRACE_STORE(":deleteItem(ZOVKeyCertItem)");
    return manager_->deleteItem(item);
}

// Pending requests

template <class Manager>
ZOVDataStore::Iterator* ManagerStore<Manager>::getKeyCertReqIterator() const {
    ZOV_TRACE_STORE("::getKeyCertReqIterator()");
    return new StoreIterator<Manager>(manager_->getKeyCertReqIterator());
}

template <class Manager>
ZOVKeyCertReqItem* ManagerStore<Manager>::getNextKeyCertReqItem(Iterator& iterator) const {
    ZOV_TRACE_STORE("::getKeyCertReqNextItem(Iterator)");
    return manager_->getNextKeyCertReqItem(*checked(iterator).cursor);
}

template <class Manager>
ZOVKeyCertReqItem* ManagerStore<Manager>::getItem(KeyCertReqUniqueIndex, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItem(KeyCertReqUniqueIndex)");
    return manager_->getItem(KEYCERTREQ_INDEX_LABEL, key);
}

template <class Manager>
ZOVKeyCertReqItemContainer* ManagerStore<Manager>::getItems(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItems(KeyCertReqMultiIndex)");
    return manager_->getItems(index, key);
}

template <class Manager>
unsigned long ManagerStore<Manager>::getItemCount(KeyCertReqMultiIndex index, const ZOVASNObject& key) const {
    ZOV_TRACE_STORE(":getItemCount(KeyCertReqMultiIndex)");
    return manager_->getItemCount(index, key);
}

template <class Manager>
int ManagerStore<Manager>::insertItem(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_STORE(":insertItem(ZOVKeyCertReqItem)");
    return insertInto(*manager_, item, kSource);
}

template <class Manager>
int ManagerStore<Manager>::updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) {
    ZOV_TRACE_STORE(":updateItem(ZOVKeyCertReqItem,ZOVKeyCertReqItem)");
    return manager_->updateItem(oldItem, newItem);
}

template <class Manager>
int ManagerStore<Manager>::updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) {
    ZOV_TRACE_STORE(":updateItem(ZOVKeyCertReqItem,ZOVCertItem)");
    return manager_->updateItem(request, certificate);
}

template <class Manager>
int ManagerStore<Manager>::deleteItem(const ZOVKeyCertReqItem& item) {
    ZOV_TRACE_STORE(":deleteItem(ZOVKeyCertReqItem)");
    return manager_->deleteItem(item);
}

// Items of any kind

template <class Manager>
int ManagerStore<Manager>::insertItem([[maybe_unused]] const ZOVStoreItem& item) {
    if constexpr (kIsToken<Manager>) {
        ZOV_TRACE_STORE(":insertItem(ZOVStoreItem)");
        return insertInto(*manager_, item, kSource);
    } else {
        return 0;
    }
}

// CRLs and keys on their own, which neither manager holds

template <class Manager>
ZOVDataStore::Iterator* ManagerStore<Manager>::getCrlIterator() const {
    ZOV_TRACE_STORE("::getCrlIterator()");
    return new StoreIterator<Manager>;
}

template <class Manager>
ZOVCrlItem* ManagerStore<Manager>::getNextCrlItem(Iterator& iterator) const {
    ZOV_TRACE_STORE("::getCrlNextItem(Iterator)");
    if (!isIteratorOf<Manager>(iterator)) refuseIterator(kSource);
    return nullptr;
}

template <class Manager>
ZOVCrlItem* ManagerStore<Manager>::getItem(CrlUniqueIndex, const ZOVASNObject&) const {
    ZOV_TRACE_STORE(":getItem(CrlUniqueIndex)");
    return nullptr;
}

template <class Manager>
ZOVCrlItemContainer* ManagerStore<Manager>::getItems(CrlMultiIndex, const ZOVASNObject&) const {
    ZOV_TRACE_STORE(":getItems(CrlMultiIndex)");
    return new ZOVCrlItemContainer(ZOV_OWNER);
}

template <class Manager>
unsigned long ManagerStore<Manager>::getItemCount(CrlMultiIndex, const ZOVASNObject&) const {
    ZOV_TRACE_STORE(":getItemCount(CrlMultiIndex)");
    return 0;
}

template <class Manager>
int ManagerStore<Manager>::insertItem(const ZOVCrlItem&) {
    ZOV_TRACE_STORE(":insertItem(ZOVCrlItem)");
    return 0;
}

template <class Manager>
int ManagerStore<Manager>::updateItem(const ZOVCrlItem&, const ZOVCrlItem&) {
    ZOV_TRACE_STORE(":updateItem(ZOVCrlItem,ZOVCrlItem)");
    return 0;
}

template <class Manager>
int ManagerStore<Manager>::deleteItem(const ZOVCrlItem&) {
    ZOV_TRACE_STORE(":deleteItem(ZOVCrlItem)");
    return 0;
}

template <class Manager>
ZOVDataStore::Iterator* ManagerStore<Manager>::getKeyIterator() const {
    return new Iterator;
}

template <class Manager>
ZOVKeyItem* ManagerStore<Manager>::getNextKeyItem(Iterator&) const {
    return nullptr;
}

template <class Manager>
ZOVKeyItem* ManagerStore<Manager>::getItem(KeyUniqueIndex, const ZOVASNObject&) const {
    return nullptr;
}

template <class Manager>
ZOVKeyItemContainer* ManagerStore<Manager>::getItems(KeyMultiIndex, const ZOVASNObject&) const {
    ZOV_TRACE_STORE(":getItems(KeyMultiIndex)");
    return new ZOVKeyItemContainer(ZOV_OWNER);
}

template <class Manager>
unsigned long ManagerStore<Manager>::getItemCount(KeyMultiIndex, const ZOVASNObject&) const {
    return 0;
}

template <class Manager>
int ManagerStore<Manager>::insertItem(const ZOVKeyItem&) {
    return 0;
}

template <class Manager>
int ManagerStore<Manager>::updateItem(const ZOVKeyItem&, const ZOVKeyItem&) {
    return 0;
}

template <class Manager>
int ManagerStore<Manager>::deleteItem(const ZOVKeyItem&) {
    return 0;
}

template class ManagerStore<ZOVCspManager>;
template class ManagerStore<ZOVSlotManager>;

}  // namespace zov
