// What the provider store and the token store have in common.
#pragma once

#include <zov/token/zovcspmanager.h>
#include <zov/token/zovslotmanager.h>

namespace zov {

/// Of the two managers, whether this is the token's.
template <class Manager>
inline constexpr bool kIsToken = std::same_as<Manager, ZOVSlotManager>;

/// A store's iterator around a manager's.
template <class Manager>
class ZOV_API ManagerIterator : public ZOVDataStore::Iterator {
public:
    /// Adopts the cursor. The iterator of CRLs has none.
    explicit ManagerIterator(typename Manager::Iterator* adopted = nullptr) : cursor(adopted) {}

    std::unique_ptr<typename Manager::Iterator> cursor;
};

/// Hands each operation to a manager, and keeps nothing itself. It holds no CRLs and no keys on their own.
///
/// What the manager throws passes on, except that a repeated insertion throws ZOVDBException. An iterator of another
/// class of store, or one that has no cursor, throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
template <class Manager>
class ZOV_API ManagerStore : public ZOVDataStore {
public:
    Iterator* getCrlIterator() const override;
    Iterator* getCertIterator() const override;
    Iterator* getKeyCertIterator() const override;
    Iterator* getKeyCertReqIterator() const override;
    Iterator* getKeyIterator() const override;

    ZOVCrlItem* getNextCrlItem(Iterator& iterator) const override;
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override;
    ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const override;
    ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const override;
    ZOVKeyItem* getNextKeyItem(Iterator& iterator) const override;

    ZOVCrlItem* getItem(CrlUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVCertItem* getItem(CertUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertItem* getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const override;
    /// By label, whatever the index.
    ZOVKeyCertReqItem* getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyItem* getItem(KeyUniqueIndex index, const ZOVASNObject& key) const override;

    ZOVCrlItemContainer* getItems(CrlMultiIndex index, const ZOVASNObject& key) const override;
    ZOVCertItemContainer* getItems(CertMultiIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertItemContainer* getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertReqItemContainer* getItems(KeyCertReqMultiIndex index, const ZOVASNObject& key) const override;
    ZOVKeyItemContainer* getItems(KeyMultiIndex index, const ZOVASNObject& key) const override;

    unsigned long getItemCount(CrlMultiIndex index, const ZOVASNObject& key) const override;
    unsigned long getItemCount(CertMultiIndex index, const ZOVASNObject& key) const override;
    unsigned long getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const override;
    unsigned long getItemCount(KeyCertReqMultiIndex index, const ZOVASNObject& key) const override;
    unsigned long getItemCount(KeyMultiIndex index, const ZOVASNObject& key) const override;

    /// A token finds out the item's kind; a provider stores nothing this way.
    int insertItem(const ZOVStoreItem& item) override;
    int insertItem(const ZOVCrlItem& item) override;
    int insertItem(const ZOVCertItem& item) override;
    int insertItem(const ZOVKeyCertItem& item) override;
    int insertItem(const ZOVKeyCertReqItem& item) override;
    int insertItem(const ZOVKeyItem& item) override;

    int updateItem(const ZOVCrlItem& oldItem, const ZOVCrlItem& newItem) override;
    int updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) override;
    int updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) override;
    int updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) override;
    int updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) override;
    int updateItem(const ZOVKeyItem& oldItem, const ZOVKeyItem& newItem) override;

    int deleteItem(const ZOVCrlItem& item) override;
    int deleteItem(const ZOVCertItem& item) override;
    int deleteItem(const ZOVKeyCertItem& item) override;
    int deleteItem(const ZOVKeyCertReqItem& item) override;
    int deleteItem(const ZOVKeyItem& item) override;

protected:
    static constexpr const char* kSource = kIsToken<Manager> ? "src/zovslotdatastore" : "src/zovcspdatastore";

    /// Keeps a duplicate.
    explicit ManagerStore(const Manager& manager) : manager_(manager.duplicate()) {}

    /// The iterator as one of this class of store, with a cursor.
    static ManagerIterator<Manager>& checked(Iterator& iterator);

    std::unique_ptr<Manager> manager_;

private:
    /// Where a certificate without a key is kept.
    virtual Manager& managerFor(const ZOVCertItem& item);
};

extern template class ManagerStore<ZOVCspManager>;
extern template class ManagerStore<ZOVSlotManager>;

}  // namespace zov
