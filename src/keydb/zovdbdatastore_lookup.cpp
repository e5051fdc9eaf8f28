// The key-database store: lookups, selections, counts and walks.
#include <zov/keydb/zovdbdatastore.h>

#include "keydb/zovdbdatastoreimpl.h"
#include "store/itemkind.h"

#include <zov/keydb/zovdbutility.h>
#include <zov/pkcs/keyrecord.h>
#include <zov/runtime/zovdiagnostics.h>

namespace {

constexpr char kSource[] = "zovdbdatastore";

using Impl = ZOVDBDataStoreImpl;
using Key = const ZOVASNObject&;
using Manager = ZOVDBManager;
using zov::owned;

// The manager's three tables, asked with the store's index values.

// The store counts unique indexes from 0 and the manager from 1. An unlisted value passes unchanged.
template <class ManagerIndex>
ManagerIndex managerIndex(int index, ManagerIndex last) {
    return static_cast<ManagerIndex>(index >= 0 && index < last ? index + 1 : index);
}

struct KeyTable {
    static constexpr auto kIterator = &Manager::getKeyRecordIterator;
    static constexpr auto kNext = &Manager::getNextKeyRecord;

    static auto find(const Manager& manager, int index, Key key) {
        return owned(manager.getKeyRecord(managerIndex(index, Manager::KEY_RECORD_ISSUER_AND_SERIAL_NUMBER), key));
    }
    static auto select(const Manager& manager, int index, Key key) {
        return owned(manager.getKeyRecords(static_cast<Manager::KeyRecordMultiIndex>(index), key));
    }
};

struct KeyPairTable {
    static constexpr auto kIterator = &Manager::getKeyPairRecordIterator;
    static constexpr auto kNext = &Manager::getNextKeyPairRecord;

    static auto find(const Manager& manager, int, Key key) {
        return owned(manager.getKeyPairRecord(Manager::KEY_PAIR_RECORD_LABEL, key));
    }
    // The manager has no index of subjects.
    static auto select(const Manager& manager, int index, Key key) {
        auto records = owned(manager.getKeyPairRecords(Manager::KEY_PAIR_RECORD_ALL, key));
        if (!records || index != ZOVDataStore::KEYCERTREQ_INDEX_SUBJECT_NAME) return records;
        auto matching = std::make_unique<ZOVASNKeyPairRecordContainer>(ZOV_OWNER);
        while (records->size() != 0) {
            auto record = owned(records->pop_front());
            if (!record) continue;
            const ZOVASNx500Name& subject = record->getKeyPair().certificationRequest.certificationRequestInfo.subject;
            if (ZOVASNx500Name::compare(subject, ZOVDBUtility::downcastX500name(key)) == 0) {
                matching->push_back(std::move(record));
            }
        }
        return matching;
    }
};

struct CrlTable {
    static constexpr auto kIterator = &Manager::getCRLRecordIterator;
    static constexpr auto kNext = &Manager::getNextCRLRecord;

    static auto find(const Manager& manager, int index, Key key) {
        return owned(manager.getCRLRecord(managerIndex(index, Manager::CRL_RECORD_UNSIGNED_CRL), key));
    }
    static auto select(const Manager& manager, int index, Key key) {
        return owned(manager.getCRLRecords(static_cast<Manager::CRLRecordMultiIndex>(index), key));
    }
};

// For each kind of item: its table, which of the records there are its own, and how one becomes an item.
template <class Item>
struct Stored;

template <>
struct Stored<ZOVCrlItem> {
    using Table = CrlTable;
    static bool isIn(const ZOVASNCRLRecord&) { return true; }
    static auto read(const ZOVASNCRLRecord& record, const Impl&) { return ZOVDBUtility::buildCrlItem(record); }
};

template <>
struct Stored<ZOVCertItem> {
    using Table = KeyTable;
    static bool isIn(const ZOVASNKeyRecord& record) {
        return record.keyRecordEntry.selected() == ZOVASNKeyRecordEntry::CERTIFICATE;
    }
    static auto read(const ZOVASNKeyRecord& record, const Impl&) { return ZOVDBUtility::buildCertItem(record); }
};

template <>
struct Stored<ZOVKeyCertItem> {
    using Table = KeyTable;
    static bool isIn(const ZOVASNKeyRecord& record) {
        return record.keyRecordEntry.selected() == ZOVASNKeyRecordEntry::CERTIFICATE_WITH_PRIVATE_KEY;
    }
    static auto read(const ZOVASNKeyRecord& record, const Impl& store) {
        return ZOVDBUtility::buildKeyCertItem(record, store.getDBPassword());
    }
};

template <>
struct Stored<ZOVKeyCertReqItem> {
    using Table = KeyPairTable;
    static bool isIn(const ZOVASNKeyPairRecord&) { return true; }
    static auto read(const ZOVASNKeyPairRecord& record, const Impl& store) {
        return ZOVDBUtility::buildKeyCertReqItem(record, store.getDBPassword());
    }
};

template <class Item>
using TableOf = typename Stored<Item>::Table;

class ZOVDBDataStoreIterator : public ZOVDataStore::Iterator {
public:
    ZOV_SOLE_IDENTITY("ZOVDBDataStoreIterator")

    const Impl* store = nullptr;
    std::unique_ptr<ZOVDBIterator> position;
};

template <class Table>
class TableIterator final : public ZOVDBDataStoreIterator {};

template <class Item>
ZOVDataStore::Iterator* newIterator(const Impl& store, const char* operation) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, operation);
    auto iterator = std::make_unique<TableIterator<TableOf<Item>>>();
    iterator->store = &store;
    iterator->position.reset((*store.manager.*TableOf<Item>::kIterator)());
    return iterator.release();
}

// A failure of the database itself is thrown: null would pass for the end, and another try might never get further.
template <class Item>
Item* nextItem(const Impl& store, ZOVDataStore::Iterator& given, const char* operation) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, operation);
    const auto* const iterator = dynamic_cast<TableIterator<TableOf<Item>>*>(&given);
    if (!iterator || iterator->store != &store || !iterator->position) {
        ZOV_THROW(ZOVException, ZOV_ERR_INVALID_ARGUMENT, "The iterator is not compatible with the function");
    }
    while (const auto record = owned((*store.manager.*TableOf<Item>::kNext)(*iterator->position))) {
        try {
            if (Stored<Item>::isIn(*record)) return new Item(Stored<Item>::read(*record, store));
        } catch (const ZOVException& e) {
            ZOV_TRACE_EXCEPTION(ZOVTrace::DB, e);
        }
    }
    return nullptr;
}

Key toLabelKey(Key key, ZOVASNLabelString& label) {
    return ZOVDBUtility::buildASNLabelString(ZOVBuffer(ZOVDBUtility::downcastUTF8String(key).bytes()), label, true);
}

template <class Index, class Item = zov::IndexItem<Index>>
Item* lookUp(const Impl& store, Index index, Key key) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItem");
    try {
        ZOVASNLabelString label;
        Key managerKey = index == zov::ItemKind<Item>::kLabel ? toLabelKey(key, label) : key;
        const auto record = TableOf<Item>::find(*store.manager, index, managerKey);
        if (record && Stored<Item>::isIn(*record)) return new Item(Stored<Item>::read(*record, store));
    } catch (const ZOVException& e) {
        ZOV_TRACE_EXCEPTION(ZOVTrace::DB, e);
    }
    return nullptr;
}

template <class Item, class Visit>
void forEachRecord(const Impl& store, int index, Key key, Visit visit) {
    const auto records = TableOf<Item>::select(*store.manager, index, key);
    while (records && records->size() != 0) {
        const auto record = owned(records->pop_front());
        if (record && Stored<Item>::isIn(*record)) visit(*record);
    }
}

template <class Index, class Item = zov::IndexItem<Index>>
auto* listItems(const Impl& store, Index index, Key key) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItems");
    auto items = std::make_unique<zov::IndexContainer<Index>>(ZOV_OWNER);
    forEachRecord<Item>(store, index, key, [&](const auto& record) {
        items->push_back(std::make_unique<Item>(Stored<Item>::read(record, store)));
    });
    return items.release();
}

template <class Index>
unsigned long countRecords(const Impl& store, Index index, Key key) {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, "getItemCount");
    unsigned long count = 0;
    forEachRecord<zov::IndexItem<Index>>(store, index, key, [&](const auto&) { ++count; });
    return count;
}

template <class Table>
bool hasReadableRecord(const Manager& manager) {
    const auto position = owned((manager.*Table::kIterator)());
    return position && owned((manager.*Table::kNext)(*position));
}

}  // namespace

bool ZOVDBDataStore::isEmpty() const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    // A count reads the whole table. It is still needed for a yes, because a walk skips what is damaged.
    if (hasReadableRecord<KeyTable>(*impl_->manager) || hasReadableRecord<CrlTable>(*impl_->manager)) return false;
    const ZOVASNNull any;
    return getItemCount(CERT_INDEX_ALL, any) == 0 && getItemCount(KEYCERT_INDEX_ALL, any) == 0 &&
           getItemCount(KEYCERTREQ_INDEX_ALL, any) == 0 && getItemCount(CRL_INDEX_ALL, any) == 0;
}

#define ZOV_DEFINE_READING(K)                                                                                         \
    ZOVDataStore::Iterator* ZOVDBDataStore::get##K##Iterator() const {                                                \
        return newIterator<ZOV##K##Item>(*impl_, __func__);                                                           \
    }                                                                                                                 \
    ZOV##K##Item* ZOVDBDataStore::getNext##K##Item(Iterator& iterator) const {                                        \
        return nextItem<ZOV##K##Item>(*impl_, iterator, __func__);                                                    \
    }                                                                                                                 \
    ZOV##K##Item* ZOVDBDataStore::getItem(K##UniqueIndex index, Key key) const { return lookUp(*impl_, index, key); } \
    ZOV##K##ItemContainer* ZOVDBDataStore::getItems(K##MultiIndex index, Key key) const {                             \
        return listItems(*impl_, index, key);                                                                         \
    }                                                                                                                 \
    unsigned long ZOVDBDataStore::getItemCount(K##MultiIndex index, Key key) const {                                  \
        return countRecords(*impl_, index, key);                                                                      \
    }
ZOV_DEFINE_READING(Crl)
ZOV_DEFINE_READING(Cert)
ZOV_DEFINE_READING(KeyCert)
ZOV_DEFINE_READING(KeyCertReq)

// A database holds no key alone.

ZOVDataStore::Iterator* ZOVDBDataStore::getKeyIterator() const { return new Iterator; }
ZOVKeyItem* ZOVDBDataStore::getNextKeyItem(Iterator&) const { return nullptr; }
ZOVKeyItem* ZOVDBDataStore::getItem(KeyUniqueIndex, Key) const { return nullptr; }
unsigned long ZOVDBDataStore::getItemCount(KeyMultiIndex, Key) const { return 0; }

ZOVKeyItemContainer* ZOVDBDataStore::getItems(KeyMultiIndex, Key) const {
    ZOV_TRACE_SCOPE(ZOVTrace::DB, __func__);
    return new ZOVKeyItemContainer(ZOV_OWNER);
}
