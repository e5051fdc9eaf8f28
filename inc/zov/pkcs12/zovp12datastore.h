// The key store over one PKCS #12 file (RFC 7292), and the front through which threads share it.
#pragma once

#include <zov/keydb/zovdbconnectinfo.h>
#include <zov/pkcs12/zovasnpkcs12.h>
#include <zov/runtime/zovmutex.h>
#include <zov/store/zovdatastore.h>

#include <set>

class BinaryIo;

namespace zov {

namespace p12 {
class Catalog;
}

/// The items of one kind as they were when the iterator was made. It may outlive its store.
template <class Item>
class ZOV_API P12Snapshot : public ZOVDataStore::Iterator {
public:
    /// Null at the end. The item stays the iterator's.
    Item* next() { return hasNext() ? items_[position_++] : nullptr; }
    bool hasNext() const { return position_ < size(); }
    int index() const { return static_cast<int>(position_); }
    unsigned long size() const { return items_.size(); }
    /// Compares the positions and the sizes, and not the items.
    bool equals(const P12Snapshot* other) const {
        return other && index() == other->index() && size() == other->size();
    }

protected:
    ItemContainer<Item> items_;

private:
    unsigned long position_ = 0;
};

}  // namespace zov

/// Holds the file in memory, each certificate as its bytes, and replaces it whole at each commit. A commit encrypts
/// again only the contents that changed, as long as the password and the protection are those they were written with;
/// new certificates then go into contents of their own. It belongs to one thread.
///
/// A key belongs to a certificate when their bags have the same friendly name or the same local key identifier; of
/// several, the one with the same identifier is the certificate's own. Labels are the friendly names, and must fit in
/// Latin-1. Every item is trusted. The store shows and accepts no CRLs, but keeps those of the file.
///
/// A change is all or nothing: after 0 or an exception the store is as it was. The one exception is a commit that
/// fails. It leaves the old file, and the change in memory for the next commit or the destructor to write.
class ZOV_API ZOVP12DataStoreImpl : public ZOVDataStore {
public:
    static constexpr ZOVASNOID::Type DefaultEncryptionAlgorithm{150};  ///< Triple DES
    static constexpr ZOVASNOID::Type DefaultMacAlgorithm{98};          ///< SHA-1
    static constexpr ZOVASNOID::Type PQCEncryptionAlgorithm{79};       ///< PBES2 with AES-256
    static constexpr ZOVASNOID::Type PQCMacAlgorithm{100};             ///< SHA-384

    class ZOV_API ZOVP12CertIterator : public zov::P12Snapshot<ZOVCertItem> {
    public:
        explicit ZOVP12CertIterator(const ZOVP12DataStoreImpl& store);
        ZOV_SOLE_IDENTITY("ZOVP12CertIterator")
    };
    class ZOV_API ZOVP12KeyCertIterator : public zov::P12Snapshot<ZOVKeyCertItem> {
    public:
        explicit ZOVP12KeyCertIterator(const ZOVP12DataStoreImpl& store);
        ZOV_SOLE_IDENTITY("ZOVP12KeyCertIterator")
    };
    class ZOV_API ZOVP12KeyCertReqItemIterator : public zov::P12Snapshot<ZOVKeyCertReqItem> {
    public:
        explicit ZOVP12KeyCertReqItemIterator(const ZOVP12DataStoreImpl& store);
        ZOV_SOLE_IDENTITY("ZOVP12KeyCertReqItemIterator")
    };
    /// Decrypts every shrouded key, also those that have a certificate.
    class ZOV_API ZOVP12KeyIterator : public zov::P12Snapshot<ZOVKeyItem> {
    public:
        explicit ZOVP12KeyIterator(const ZOVP12DataStoreImpl& store);
        ZOV_SOLE_IDENTITY("ZOVP12KeyIterator")
    };

    /// Opens and locks the file, and throws what BinaryFile and ZOVASNPFX::decode throw: ASN_PKCS12_BAD_PASSWORD for a
    /// wrong password. A content that cannot be read gives ZOVDB_ERR_DB_READ_FAILED. The file is then untouched.
    ///
    /// Unless `readOnly`, a file that is missing, empty or all zeros becomes an empty store at once, with the PQC
    /// algorithms if `pqc` is set. Any other file keeps its own. An empty `factory` means the default one without FIPS.
    ZOVP12DataStoreImpl(const ZOVPasswordEncryptor& password, const char* fileName, bool readOnly,
                        ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {}, bool pqc = false);
    /// The same over a string, which takes each commit and must outlive the store and its copies.
    ZOVP12DataStoreImpl(const ZOVPasswordEncryptor& password, ZOVString& image, bool readOnly,
                        ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {}, bool pqc = false);
    /// A content that cannot be read gives the codec's own status here.
    explicit ZOVP12DataStoreImpl(const ZOVDBConnectInfo::FILE& info);
    /// A copy does not see later changes. Once one of the two has committed, the other's commits are refused.
    ZOVP12DataStoreImpl(const ZOVP12DataStoreImpl& other);
    ZOVP12DataStoreImpl& operator=(const ZOVP12DataStoreImpl&) = delete;
    /// Commits what is left to commit, and only traces a failure.
    ~ZOVP12DataStoreImpl() override;

    /// Throws ZOVDB_ERR_DB_WRITE_FAILED while there is something to commit.
    ZOVDataStore* duplicate() const override;
    bool isReadOnly() const override;
    /// The file's CRLs count.
    bool isEmpty() const override;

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

    /// Only the first certificate that matches is looked at, and only the key that is returned is decrypted.
    ZOVCrlItem* getItem(CrlUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVCertItem* getItem(CertUniqueIndex index, const ZOVASNObject& key) const override;
    ZOVKeyCertItem* getItem(KeyCertUniqueIndex index, const ZOVASNObject& key) const override;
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

    // Every change of a read-only store throws ZOVException with ZOVDB_ERR_DB_WRITE_FAILED.

    /// A lone certificate or key whose other half is in the store makes a pair with it, under that half's label.
    /// Duplicates throw as contains() does. So does, with ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL, a label that would tie a
    /// certificate to a key that is not its own. A label beyond Latin-1 gives 0.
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

    /// A certificate goes by its content and leaves its key; a key goes by its label and leaves its certificate. The
    /// result counts the certificates in the first case, is 1 for a request, and otherwise counts the keys.
    ///
    /// A pair and a request may share a label, and deleting from one leaves the other whole. A pair whose key has to
    /// stay for that reason counts as 1. Deleting only its key throws ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL if its certificate
    /// would then be tied to the request's.
    int deleteItem(const ZOVCrlItem& item) override;
    int deleteItem(const ZOVCertItem& item) override;
    int deleteItem(const ZOVKeyCertItem& item) override;
    int deleteItem(const ZOVKeyCertReqItem& item) override;
    int deleteItem(const ZOVKeyItem& item) override;

    bool isLoginRequired() const override;
    void login(const ZOVPasswordEncryptor& password) override;
    void logout() override;
    /// A wrong old password throws ZOVDBException. After any failure, a failed commit included, nothing has changed.
    void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) override;
    ZOVString getLabel() const override;

    ZOV_SOLE_IDENTITY("ZOVP12DataStoreImpl")

    // Batches: with `commit` false, a change waits in memory for the next commit.

    int insertItem(const ZOVCertItem& item, bool commit);
    int insertItem(const ZOVKeyCertItem& item, bool commit);
    int insertItem(const ZOVKeyCertReqItem& item, bool commit);
    int insertItem(const ZOVKeyItem& item, bool commit);
    int deleteItem(const ZOVCertItem& item, bool commit);
    int deleteItem(const ZOVKeyCertItem& item, bool commit);
    int deleteItem(const ZOVKeyCertReqItem& item, bool commit);
    int deleteItem(const ZOVKeyItem& item, bool commit);
    /// Writes the file anew. A store with nothing in it is written with one dummy CRL, since a file needs a bag.
    void commitCurrentVersion();
    /// Takes the first dummy CRL out of memory; false if there is none.
    bool removeDummyItem();

    // Tests for duplicates.

    /// False, or else they throw ZOVDBException: ZOVDB_ERR_DUP_UNIQUE_KEY_LABEL, ZOVDB_ERR_DUP_UNIQUE_KEY_SIGNATURE for
    /// the same certificate, or ZOVDB_ERR_DUP_UNIQUE_KEY_SUBJECT_PUBLIC_KEY_INFO for the same request. A request is
    /// compared with requests only.
    bool contains(const ZOVCertItem& item) const;
    bool contains(const ZOVKeyCertItem& item) const;
    bool contains(const ZOVKeyCertReqItem& item) const;
    /// Whether a key has the item's label. Also true for a label that cannot be stored.
    bool contains(const ZOVKeyItem& item) const;
    /// 1 for the same label, else 2 for the same certificate, else 0.
    int isStoreItemEquivalentOf(const ZOVASNP12CertificateBlob& entry, const ZOVCertItem& item) const;
    /// Whether the entry's label is in `seen`, to which it is then added.
    static bool isCertItemExists(const ZOVASNP12CertificateBlob& entry, std::set<ZOVString>& seen);

    // From bags to items. The caller owns a new item; null means that no label could be made.

    /// True also for a name that is absent, goes beyond Latin-1 or starts with a zero.
    static bool isLabelEmpty(const ZOVASNBMPString& friendlyName);
    /// The label's DER, or empty. The second falls back on the subject.
    static ZOVBuffer labelFromFN(const ZOVASNBMPString& friendlyName);
    static ZOVBuffer labelFromFN(const ZOVASNBMPString& friendlyName, const ZOVASNx500Name& subject);
    /// The DER of the certificate's signature.
    static void generateKeyId(const ZOVASNx509Certificate& certificate, ZOVASNOctetString& keyId);
    static bool isCertRequestCertificate(const ZOVASNx509Certificate& certificate);

    /// Without a usable name, a certificate is labelled with its subject and a key with "PEMPrivateKey".
    static ZOVCertItem* createCertItem(const ZOVASNx509Certificate& certificate, const ZOVASNBMPString& friendlyName);
    /// A subject that is already a label in `existing` gets a colon and the serial number appended.
    static ZOVCertItem* createCertItem(const ZOVCertItemContainer& existing, const ZOVASNx509Certificate& certificate,
                                       const ZOVASNBMPString& friendlyName);
    static ZOVKeyItem* createKeyItem(const ZOVASNBMPString& friendlyName, const ZOVASNPrivateKeyInfo& key);
    static ZOVKeyCertItem* createKeyCertItem(const ZOVASNx509Certificate& certificate,
                                             const ZOVASNBMPString& friendlyName,
                                             const ZOVASNP12PrivateKeyInfoBlob& key);
    /// Decrypts with the store's password, and throws if that fails.
    ZOVKeyCertItem* createKeyCertItem(const ZOVASNx509Certificate& certificate, const ZOVASNBMPString& friendlyName,
                                      const ZOVASNP12EncryptedPrivateKeyInfoBlob& key) const;
    /// Never null.
    static ZOVKeyCertReqItem* createKeyCertReqItem(const ZOVASNBMPString& friendlyName,
                                                   const ZOVASNx509Certificate& placeholder, const ZOVKeyItem& key);

    /// The first two look at the attributes alone, and the third at the keys.
    bool isPrivateComponentOf(const ZOVASNP12CertificateBlob& entry, const ZOVASNP12PrivateKeyInfoBlob& key) const;
    bool isPrivateComponentOf(const ZOVASNP12CertificateBlob& entry,
                              const ZOVASNP12EncryptedPrivateKeyInfoBlob& key) const;
    bool isPrivateComponentOf(const ZOVASNSubjectPublicKeyInfo& publicKey, const ZOVASNPrivateKeyInfo& key) const;
    /// `item` is left alone if the entry gives none of that kind.
    void processCertificate(const ZOVASNP12CertificateBlob* entry, std::unique_ptr<ZOVCertItem>& item) const;
    void processKeyCertificate(const ZOVASNP12CertificateBlob* entry, std::unique_ptr<ZOVKeyCertItem>& item) const;

    // The steps of a lookup.

    ZOVCertItem* getCertItem(CertUniqueIndex index, const ZOVASNObject& key) const;
    /// Non-zero if a certificate matches, even one that gives no item.
    int getKeyCertItem(KeyCertUniqueIndex index, const ZOVASNObject& key, std::unique_ptr<ZOVKeyCertItem>& item) const;
    /// The position of the first certificate bag of any kind that matches; 0 and false if none does.
    bool findCertIndexByLabel(const ZOVASNObject& key, unsigned long& position) const;
    bool findCertIndexBySignature(const ZOVASNObject& key, unsigned long& position) const;
    bool findCertIndexByUnsignedCertificate(const ZOVASNObject& key, unsigned long& position) const;
    bool findCertIndexByIssuerAndSerialNumber(const ZOVASNObject& key, unsigned long& position) const;

    // The steps of an insertion. They append bags without any test and without a commit, and give 0 or an ASN status.

    int insertCert(const ZOVCertItem& item, bool trusted);
    int insertKey(const ZOVKeyItem& item, const ZOVASNOctetString& keyId, bool shrouded);
    int insertEncryptedPrivKey(const ZOVKeyItem& item, const ZOVASNOctetString& keyId);
    int insertPrivKey(const ZOVKeyItem& item, const ZOVASNOctetString& keyId);
    int insertCertReq(const ZOVKeyCertReqItem& item);

private:
    class Change;
    enum class Origin { kFileOrImage, kConnectInfo };

    ZOVP12DataStoreImpl(const ZOVPasswordEncryptor& password, bool readOnly, bool pqc);
    void shareFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory);
    void load(Origin origin);
    /// Lets go of `image` once its envelope is read.
    void decode(ZOVBuffer& image, Origin origin);
    void refuseIfReadOnly() const;
    zov::p12::Catalog& catalog() const;
    template <class Steps>
    int change(bool commit, Steps steps);
    template <class Item>
    int replace(const Item& oldItem, const Item& newItem, const char* notFound);

    std::unique_ptr<BinaryIo> storeFile_;
    ZOVASNPFX pfx_;
    ZOVASNOID::Type encryptionAlgorithm_{0};
    long encryptionIterations_ = 1024;
    ZOVASNOID::Type macAlgorithm_;
    long macIterations_ = 1024;
    ZOVPasswordEncryptor password_;
    std::unique_ptr<zov::p12::Catalog> catalog_;
    const bool readOnly_;
    const bool pqcMode_;
    bool dirty_ = false;
};

/// Forwards every operation to the store that it owns, one at a time, so threads may share it. A sequence of calls is
/// not atomic. A duplicate has a copy of the store and a mutex of its own.
class ZOV_API ZOVP12DataStore : public ZOVDataStore {
public:
    /// Both adopt the store. Null throws ZOVException with ZOV_ERR_INVALID_ARGUMENT.
    explicit ZOVP12DataStore(std::unique_ptr<ZOVP12DataStoreImpl> store);
    explicit ZOVP12DataStore(ZOVP12DataStoreImpl* store);
    ~ZOVP12DataStore() override;

    ZOVDataStore* duplicate() const override;
    bool isReadOnly() const override;
    bool isEmpty() const override;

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

    bool isLoginRequired() const override;
    void login(const ZOVPasswordEncryptor& password) override;
    void logout() override;
    void setPassword(const ZOVPasswordEncryptor& oldPassword, const ZOVPasswordEncryptor& newPassword) override;
    ZOVString getLabel() const override;

    ZOV_SOLE_IDENTITY("ZOVP12DataStore")

    const ZOVKRYAlgorithmFactory* getAlgorithmFactory() const override;
    void setAlgorithmFactory(ZOVKRYAlgorithmFactory* factory) override;
    void setAlgorithmFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory) override;

private:
    class Locked;

    Locked locked() const;

    const std::unique_ptr<ZOVDataStore> impl_;
    mutable ZOVMutex mutex_;
};
