// The key containers of one CryptoAPI or CNG provider, as a back end presents them.
#pragma once

#include <zov/store/zovdatastore.h>

class ZOVASNValidity;

/// The operations mean what those of ZOVDataStore do, and get their arguments unchecked. Whatever they return by
/// pointer is new, and the caller deletes it. Failures are thrown as ZOVCAPIException.
class ZOV_API ZOVCspManager {
public:
    class ZOV_API Iterator {
    public:
        virtual ~Iterator();
        ZOV_ROOT_IDENTITY("ZOVCspManager::Iterator")
    };

    virtual ~ZOVCspManager();
    /// A manager over the same containers; never null.
    virtual ZOVCspManager* duplicate() const = 0;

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
    /// Never null. The container owns its items.
    virtual ZOVCertItemContainer* getItems(ZOVDataStore::CertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertItemContainer* getItems(ZOVDataStore::KeyCertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertReqItemContainer* getItems(ZOVDataStore::KeyCertReqMultiIndex index,
                                                 const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(ZOVDataStore::CertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(ZOVDataStore::KeyCertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(ZOVDataStore::KeyCertReqMultiIndex index, const ZOVASNObject& key) const = 0;

    /// Inserting an entry that is there already throws ZOVCAPI_ERR_DUP_ENTRY_FAILED.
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

    /// A factory that works with these containers' keys, and outlives the manager.
    virtual ZOVKRYAlgorithmFactory* getAlgorithmFactory() const = 0;
    /// The back end gives the two buffers and the result their meaning.
    virtual long createSelfSignCertificate(const ZOVString& name, const ZOVBuffer& firstValue,
                                           const ZOVASNValidity& validity, const ZOVASNAlgorithmID& algorithm,
                                           const ZOVBuffer& secondValue) const = 0;

    ZOV_ROOT_IDENTITY("ZOVCspManager")
};
