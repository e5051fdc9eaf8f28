// The interface of every key store.
#pragma once

#include <zov/store/zovitemcontainers.h>

class ZOVPasswordEncryptor;

/// Holds five kinds of item. A certificate whose key is in the store is a ZOVKeyCertItem, and is found only as one.
///
/// Every item, container, iterator and store that an operation returns is new, and the caller deletes it. Failures are
/// thrown. Unless a store says otherwise it does not lock, and its iterators must not outlive it.
class ZOV_API ZOVDataStore {
public:
    // An index says what the key of a search is, and so which class the key must have, exactly. Stores differ in how
    // they answer a key of another class, or a value that is not listed here.

    enum CrlUniqueIndex : int {
        CRL_INDEX_LABEL = 0,         ///< ZOVASNUTF8String
        CRL_INDEX_SIGNATURE = 1,     ///< ZOVASNBitString
        CRL_INDEX_UNSIGNED_CRL = 2,  ///< ZOVASNTBSCertList
    };
    enum CertUniqueIndex : int {
        CERT_INDEX_LABEL = 0,                     ///< ZOVASNUTF8String
        CERT_INDEX_SIGNATURE = 1,                 ///< ZOVASNBitString
        CERT_INDEX_UNSIGNED_CERTIFICATE = 2,      ///< ZOVASNTBSCertificate
        CERT_INDEX_ISSUER_AND_SERIAL_NUMBER = 3,  ///< ZOVASNIssuerAndSerialNumber
    };
    enum KeyCertUniqueIndex : int {
        KEYCERT_INDEX_LABEL = 0,
        KEYCERT_INDEX_SIGNATURE = 1,
        KEYCERT_INDEX_UNSIGNED_CERTIFICATE = 2,
        KEYCERT_INDEX_ISSUER_AND_SERIAL_NUMBER = 3,
    };
    enum KeyCertReqUniqueIndex : int { KEYCERTREQ_INDEX_LABEL = 0 };
    enum KeyUniqueIndex : int { KEY_INDEX_LABEL = 0 };

    enum CrlMultiIndex : int {
        CRL_INDEX_ALL = 0,          ///< The key is ignored.
        CRL_INDEX_ISSUER_NAME = 1,  ///< ZOVASNx500Name
    };
    enum CertMultiIndex : int {
        CERT_INDEX_ALL = 0,                      ///< The key is ignored.
        CERT_INDEX_SUBJECT_NAME = 1,             ///< ZOVASNx500Name
        CERT_INDEX_SUBJECT_PUBLIC_KEY_INFO = 2,  ///< ZOVASNSubjectPublicKeyInfo
    };
    enum KeyCertMultiIndex : int {
        KEYCERT_INDEX_ALL = 0,
        KEYCERT_INDEX_SUBJECT_NAME = 1,
        KEYCERT_INDEX_SUBJECT_PUBLIC_KEY_INFO = 2,
    };
    enum KeyCertReqMultiIndex : int { KEYCERTREQ_INDEX_ALL = 0, KEYCERTREQ_INDEX_SUBJECT_NAME = 1 };
    enum KeyMultiIndex : int { KEY_INDEX_ALL = 0 };

    /// A position among the items of one kind. A store that never holds the kind hands out a plain one.
    class ZOV_API Iterator {
    public:
        virtual ~Iterator();
        ZOV_ROOT_IDENTITY("ZOVDataStore::Iterator")
    };

    ZOVDataStore() = default;
    virtual ~ZOVDataStore();

    /// A store of the same kind over the same contents.
    virtual ZOVDataStore* duplicate() const = 0;
    virtual bool isReadOnly() const = 0;
    virtual bool isEmpty() const = 0;

    virtual Iterator* getCrlIterator() const = 0;
    virtual Iterator* getCertIterator() const = 0;
    virtual Iterator* getKeyCertIterator() const = 0;
    virtual Iterator* getKeyCertReqIterator() const = 0;
    virtual Iterator* getKeyIterator() const = 0;

    /// Null at the end, and ever after. The iterator must be one that this store made for the kind.
    virtual ZOVCrlItem* getNextCrlItem(Iterator& iterator) const = 0;
    virtual ZOVCertItem* getNextCertItem(Iterator& iterator) const = 0;
    virtual ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const = 0;
    virtual ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const = 0;
    virtual ZOVKeyItem* getNextKeyItem(Iterator& iterator) const = 0;

    /// Null if no item matches.
    virtual ZOVCrlItem* getItem(CrlUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVCertItem* getItem(CertUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertItem* getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertReqItem* getItem(KeyCertReqUniqueIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyItem* getItem(KeyUniqueIndex index, const ZOVASNObject& key) const = 0;

    /// Never null. The container owns its items.
    virtual ZOVCrlItemContainer* getItems(CrlMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVCertItemContainer* getItems(CertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertItemContainer* getItems(KeyCertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyCertReqItemContainer* getItems(KeyCertReqMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual ZOVKeyItemContainer* getItems(KeyMultiIndex index, const ZOVASNObject& key) const = 0;

    virtual unsigned long getItemCount(CrlMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(CertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(KeyCertMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(KeyCertReqMultiIndex index, const ZOVASNObject& key) const = 0;
    virtual unsigned long getItemCount(KeyMultiIndex index, const ZOVASNObject& key) const = 0;

    // A change gives non-zero if the store made it, and 0 if it did not.

    /// The way in for the encrypted items.
    virtual int insertItem(const ZOVStoreItem& item) = 0;
    virtual int insertItem(const ZOVCrlItem& item) = 0;
    virtual int insertItem(const ZOVCertItem& item) = 0;
    virtual int insertItem(const ZOVKeyCertItem& item) = 0;
    virtual int insertItem(const ZOVKeyCertReqItem& item) = 0;
    virtual int insertItem(const ZOVKeyItem& item) = 0;

    virtual int updateItem(const ZOVCrlItem& oldItem, const ZOVCrlItem& newItem) = 0;
    virtual int updateItem(const ZOVCertItem& oldItem, const ZOVCertItem& newItem) = 0;
    virtual int updateItem(const ZOVKeyCertItem& oldItem, const ZOVKeyCertItem& newItem) = 0;
    virtual int updateItem(const ZOVKeyCertReqItem& oldItem, const ZOVKeyCertReqItem& newItem) = 0;
    /// Turns a pending request and the certificate that answers it into a ZOVKeyCertItem.
    virtual int updateItem(const ZOVKeyCertReqItem& request, const ZOVCertItem& certificate) = 0;
    virtual int updateItem(const ZOVKeyItem& oldItem, const ZOVKeyItem& newItem) = 0;

    virtual int deleteItem(const ZOVCrlItem& item) = 0;
    virtual int deleteItem(const ZOVCertItem& item) = 0;
    virtual int deleteItem(const ZOVKeyCertItem& item) = 0;
    virtual int deleteItem(const ZOVKeyCertReqItem& item) = 0;
    virtual int deleteItem(const ZOVKeyItem& item) = 0;

    virtual bool isLoginRequired() const = 0;
    virtual void login(const ZOVPasswordEncryptor& password) = 0;
    virtual void logout() = 0;
    virtual void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) = 0;
    virtual ZOVString getLabel() const = 0;

    ZOV_ROOT_IDENTITY("ZOVDataStore")

    /// The factory that was set, else the process's default one. Never null, and not the caller's to delete.
    virtual const ZOVKRYAlgorithmFactory* getAlgorithmFactory() const;
    /// The first adopts the factory, the second shares it. Null or empty throws ZOV_ERR_INVALID_DATA.
    virtual void setAlgorithmFactory(ZOVKRYAlgorithmFactory* factory);
    virtual void setAlgorithmFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory);

protected:
    /// A copy shares the factory.
    ZOVDataStore(const ZOVDataStore&) = default;
    ZOVDataStore& operator=(const ZOVDataStore&) = default;

    /// Empty until a factory is set.
    const ZOVSharedPtr<const ZOVKRYAlgorithmFactory>& sharedAlgorithmFactory() const { return factory_; }

private:
    ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory_;
};
