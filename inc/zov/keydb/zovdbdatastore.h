// A key database as a key store.
#pragma once

#include <zov/store/zovdatastore.h>

class ZOVDBDataStoreImpl;
class ZOVDBManager;

/// Holds certificates, with or without their key, pending requests and CRLs; never a key alone. Private keys are
/// encrypted under the database's password, always with the process's default factory. It does not lock: give each
/// thread a duplicate.
///
/// Every change, an update or a new password included, takes effect whole or not at all. One that throws has not,
/// unless the disk failed at the very end, and then the message says "The change is made".
class ZOV_API ZOVDBDataStore : public ZOVDataStore {
public:
    /// Keeps a duplicate of the manager. Keys are written with PBES2 or with the older Triple-DES scheme, as `usePBES2`
    /// says, and are read in either.
    ZOVDBDataStore(const ZOVDBManager& manager, const ZOVPasswordEncryptor& password, bool usePBES2);
    /// The copy has a manager and a factory of its own.
    ZOVDBDataStore(const ZOVDBDataStore& other);
    ZOVDBDataStore& operator=(const ZOVDBDataStore&) = delete;
    ~ZOVDBDataStore() override;

    ZOVDBDataStore* duplicate() const override;
    /// Always false: it is the manager that refuses changes to a database opened for reading.
    bool isReadOnly() const override;
    bool isEmpty() const override;

    Iterator* getCrlIterator() const override;
    Iterator* getCertIterator() const override;
    Iterator* getKeyCertIterator() const override;
    Iterator* getKeyCertReqIterator() const override;
    Iterator* getKeyIterator() const override;

    /// A walk covers the items that were there when it began and have not been rewritten since, by an update or a new
    /// password. A record that cannot be read is traced and skipped; a database that cannot be read throws. An iterator
    /// over another table, or of another store, throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVCrlItem* getNextCrlItem(Iterator& iterator) const override;
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override;
    ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const override;
    ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const override;
    ZOVKeyItem* getNextKeyItem(Iterator& iterator) const override;

    /// Every failure, such as a key of the wrong class or a wrong password, is traced and gives null.
    ZOVCrlItem* getItem(CrlUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVCertItem* getItem(CertUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertItem* getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertReqItem* getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyItem* getItem(KeyUniqueIndex index, const ZOVASNObject& key) const override;

    /// These throw their failures.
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

    /// Takes a ZOVEncKeyCertItem or a ZOVEncKeyCertReqItem, and gives 0 for anything else.
    int insertItem(const ZOVStoreItem& item) override;
    /// An item that clashes with a stored one throws, with a ZOVDB_ERR_DUP_UNIQUE_KEY_ code.
    int insertItem(const ZOVCrlItem& item) override;
    int insertItem(const ZOVCertItem& item) override;
    int insertItem(const ZOVKeyCertItem& item) override;
    /// A request that is not signed yet is stored signed.
    int insertItem(const ZOVKeyCertReqItem& item) override;
    int insertItem(const ZOVKeyItem& item) override;

    /// Delete the old item and insert the new one; 0, and nothing inserted, if the old one is not there.
    int updateItem(const ZOVCrlItem& oldItem, const ZOVCrlItem& newItem) override;
    int updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) override;
    int updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) override;
    int updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) override;
    /// The pair has the certificate's label and marks. If the request is not there, it is stored all the same and the
    /// result is 0.
    int updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) override;
    int updateItem(const ZOVKeyItem& oldItem, const ZOVKeyItem& newItem) override;

    /// Items are found by their signature, and requests by their public key; never by label. So deleting or updating
    /// the certificate of a pair removes its private key too.
    int deleteItem(const ZOVCrlItem& item) override;
    int deleteItem(const ZOVCertItem& item) override;
    int deleteItem(const ZOVKeyCertItem& item) override;
    int deleteItem(const ZOVKeyCertReqItem& item) override;
    int deleteItem(const ZOVKeyItem& item) override;

    /// There is nothing to log in to: the password was checked on connecting.
    bool isLoginRequired() const override;
    void login(const ZOVPasswordEncryptor& password) override;
    void logout() override;
    /// Encrypts every private key anew. Other stores over the database can change nothing until they are reopened.
    void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) override;
    ZOVString getLabel() const override;

    ZOV_CLASS_IDENTITY("ZOVDBDataStore", ZOVDataStore)

    /// The store's own manager, which goes with it.
    virtual ZOVDBManager* getdbManager();

private:
    std::unique_ptr<ZOVDBDataStoreImpl> impl_;
};
