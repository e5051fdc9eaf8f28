// The token in one PKCS#11 slot, as a back end presents it. docs/tokens.md says how zov8cryptoki does.
#pragma once

#include <zov/crypto/zovkryattachinfo.h>
#include <zov/store/zovdatastore.h>

/// The operations mean what those of ZOVDataStore do, and get their arguments unchecked and their calls unserialised.
/// Whatever they return by pointer is new, and the caller deletes it. Failures are thrown as ZOVPKCS11Exception.
class ZOV_API ZOVSlotManager {
public:
    class ZOV_API Iterator {
    public:
        virtual ~Iterator();
        ZOV_ROOT_IDENTITY("ZOVSlotManager::Iterator")
    };

    virtual ~ZOVSlotManager();
    /// A manager for the same slot, which outlives this one; never null.
    virtual ZOVSlotManager* duplicate() const = 0;
    virtual bool isReadOnly() const = 0;
    /// Whether the keys are out of reach until someone logs in.
    virtual bool isLoginRequired() const = 0;
    /// Whether a PIN that the caller has should be given to login().
    virtual bool isLoginNeeded() const = 0;

    virtual Iterator* getCertIterator() const = 0;
    virtual Iterator* getKeyCertIterator() const = 0;
    virtual Iterator* getKeyCertReqIterator() const = 0;
    /// Null at the end.
    virtual ZOVCertItem* getNextCertItem(Iterator& iterator) const = 0;
    virtual ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const = 0;
    virtual ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const = 0;

    /// Null if no item matches.
    virtual ZOVCertItem* getItem(ZOVDataStore::CertUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertItem* getItem(ZOVDataStore::KeyCertUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertReqItem* getItem(ZOVDataStore::KeyCertReqUniqueIndex index, const ZOVASNObject& key) const = 0;
    /// Never null. The container owns its items. Pass 0 for the reserved argument.
    virtual ZOVCertItemContainer* getItems(ZOVDataStore::CertMultiIndex index, const ZOVASNObject& key,
                                           int reserved) const = 0;
    virtual ZOVKeyCertItemContainer* getItems(ZOVDataStore::KeyCertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertReqItemContainer* getItems(ZOVDataStore::KeyCertReqMultiIndex index,
                                                 const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(ZOVDataStore::CertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(ZOVDataStore::KeyCertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(ZOVDataStore::KeyCertReqMultiIndex index, const ZOVASNObject& key) const = 0;

    /// Inserting a label that is there already throws ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_LABEL, and a certificate or
    /// request ZOVPKCS11_ERR_DUP_UNIQUE_INDEX_SIGNATURE. The first form finds out the item's kind.
    virtual int insertItem(const ZOVStoreItem& item) = 0;
    virtual int insertItem(const ZOVCertItem& item) = 0;
    virtual int insertItem(const ZOVKeyCertItem& item) = 0;
    virtual int insertItem(const ZOVKeyCertReqItem& item) = 0;
    virtual int updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) = 0;
    virtual int updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) = 0;
    virtual int updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) = 0;
    virtual int updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) = 0;
    virtual int deleteItem(const ZOVCertItem& item) = 0;
    virtual int deleteItem(const ZOVKeyCertItem& item) = 0;
    virtual int deleteItem(const ZOVKeyCertReqItem& item) = 0;

    /// A factory that works with the token's keys. It outlives the managers, and the login lasts as long.
    virtual ZOVKRYAlgorithmFactory* getAlgorithmFactory(const ZOVKRYAttachInfo::PKCS11& info) const = 0;
    /// A wrong PIN throws. Logging in and out holds for every user of the token in the process.
    virtual void login(const ZOVPasswordEncryptor& pin) = 0;
    virtual void logout() = 0;
    virtual void setPassword(const ZOVPasswordEncryptor& oldPin, const ZOVPasswordEncryptor& newPin) = 0;
    /// The token's label.
    virtual ZOVString getLabel() const = 0;

    ZOV_ROOT_IDENTITY("ZOVSlotManager")
};
