// Several key stores used as one.
#pragma once

#include <zov/store/zovdatastore.h>

/// Joins a primary and a secondary store, and owns both; either may be missing. Further stores go into a nested
/// composite in the secondary's place, so A, B, C and D, added in turn, are asked in the order A, D, C, B.
///
/// It does not lock, and the members must stay the same while an iterator exists. Each member uses its own factory.
class ZOV_API ZOVCompositeDataStore : public ZOVDataStore {
    /// The items of the primary, then those of the secondary. The store must outlive the iterator.
    template <class Item>
    class ZOV_API Chain : public Iterator {
    public:
        /// Null at the end, and ever after. The caller owns the item.
        Item* next();

    protected:
        Chain(const ZOVCompositeDataStore* store, const char* traceName);

    private:
        const ZOVCompositeDataStore* store_;
        std::unique_ptr<Iterator> primary_;
        std::unique_ptr<Iterator> secondary_;
    };

public:
    // Over a null store an iterator is empty, but ZOVCompositeKeyIterator throws ZOV_ERR_INVALID_ARGUMENT.

    class ZOV_API ZOVCompositeCrlItemIterator : public Chain<ZOVCrlItem> {
    public:
        explicit ZOVCompositeCrlItemIterator(const ZOVCompositeDataStore* store);
        ZOV_SOLE_IDENTITY("ZOVCompositeCrlItemIterator")
    };
    class ZOV_API ZOVCompositeCertIterator : public Chain<ZOVCertItem> {
    public:
        explicit ZOVCompositeCertIterator(const ZOVCompositeDataStore* store);
        ZOV_SOLE_IDENTITY("ZOVCompositeCertIterator")
    };
    class ZOV_API ZOVCompositeKeyCertIterator : public Chain<ZOVKeyCertItem> {
    public:
        explicit ZOVCompositeKeyCertIterator(const ZOVCompositeDataStore* store);
        ZOV_SOLE_IDENTITY("ZOVCompositeKeyCertIterator")
    };
    class ZOV_API ZOVCompositeKeyCertReqItemIterator : public Chain<ZOVKeyCertReqItem> {
    public:
        explicit ZOVCompositeKeyCertReqItemIterator(const ZOVCompositeDataStore* store);
        ZOV_SOLE_IDENTITY("ZOVCompositeKeyCertReqItemIterator")
    };
    class ZOV_API ZOVCompositeKeyIterator : public Chain<ZOVKeyItem> {
    public:
        explicit ZOVCompositeKeyIterator(const ZOVCompositeDataStore* store);
        ZOV_SOLE_IDENTITY("ZOVCompositeKeyIterator")
    };

    /// Takes the stores over if `adopt` is set, and otherwise their duplicates, with a copy of the first one's factory.
    /// To adopt a store twice, at any depth, throws ZOV_ERR_INVALID_ARGUMENT. After any exception both stores are still
    /// the caller's.
    ZOVCompositeDataStore(ZOVDataStore* primary, ZOVDataStore* secondary, bool adopt);
    /// Duplicates the members. The copy has the default factory.
    ZOVCompositeDataStore(const ZOVCompositeDataStore& other);
    ZOVCompositeDataStore& operator=(const ZOVCompositeDataStore&) = delete;
    ~ZOVCompositeDataStore() override;

    /// Duplicates the members. The copy has the factory of the first of them.
    ZOVDataStore* duplicate() const override;
    /// Whether every member is.
    bool isReadOnly() const override;
    bool isEmpty() const override;

    Iterator* getCrlIterator() const override;
    Iterator* getCertIterator() const override;
    Iterator* getKeyCertIterator() const override;
    Iterator* getKeyCertReqIterator() const override;
    Iterator* getKeyIterator() const override;

    /// An iterator of another class throws ZOV_ERR_INVALID_ARGUMENT. That of another composite walks its own store.
    ZOVCrlItem* getNextCrlItem(Iterator& iterator) const override;
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override;
    ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const override;
    ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const override;
    ZOVKeyItem* getNextKeyItem(Iterator& iterator) const override;

    /// The secondary is asked only if the primary has nothing.
    ZOVCrlItem* getItem(CrlUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVCertItem* getItem(CertUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertItem* getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertReqItem* getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyItem* getItem(KeyUniqueIndex index, const ZOVASNObject& key) const override;

    /// The primary's items come first. What both members hold is listed, and counted, twice.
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

    // A change goes to both members and gives the sum of their answers. What the primary has done is never undone.
    // What becomes of a member's ZOVException depends on the item:
    //   - Certificates and CRLs: it is passed on at once.
    //   - Keys, pairs and the insertion of a request: the same, but the secondary's is only traced if the primary has
    //     made the change.
    //   - The update and deletion of a request, and a ZOVStoreItem: it is never passed on, so look at the result.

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

    /// Whether any member requires it, although login and logout reach only the primary, if there is one.
    bool isLoginRequired() const override;
    void login(const ZOVPasswordEncryptor& password) override;
    void logout() override;
    /// If the secondary throws, the primary keeps the new password.
    void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) override;
    /// The primary's, or empty.
    ZOVString getLabel() const override;

    ZOV_SOLE_IDENTITY("ZOVCompositeDataStore")

    /// 0, 1 or 2: a nested composite counts as one.
    virtual unsigned int get_child_count() const;
    /// The members that are there, primary first, or null; they stay the composite's. An index above 1 throws
    /// ZOV_ERR_INVALID_ARGUMENT.
    ZOVDataStore* get_child(unsigned int index) const;
    ZOVDataStore* operator[](unsigned int index) const { return get_child(index); }

    /// Ignores null. This composite itself throws ZOV_ERR_INVALID_ARGUMENT, and so does adopting a store that is, or
    /// holds, any part of the nesting to which this composite belongs. After any exception the store is still the
    /// caller's.
    void add(ZOVDataStore* store, bool adopt);
    /// Adds a duplicate.
    void add(const ZOVDataStore* store);
    /// Hands the member that is this very object over to the caller. It looks into nested secondaries, and dissolves
    /// those left with fewer than two members. A stranger gives null if the last secondary place is empty, and
    /// otherwise throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVDataStore* remove_dont_delete(const ZOVDataStore* store);
    /// The same, but deletes the member.
    void remove(const ZOVDataStore* store);

private:
    void hold(std::unique_ptr<ZOVDataStore>& place, ZOVDataStore* store);
    static ZOVDataStore* release(std::unique_ptr<ZOVDataStore>& place);

    const ZOVCompositeDataStore* parent_ = nullptr;  // The composite that owns this one.
    std::unique_ptr<ZOVDataStore> primary_;
    std::unique_ptr<ZOVDataStore> secondary_;
};
