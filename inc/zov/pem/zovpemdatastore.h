// The key store over a text of PEM blocks (RFC 7468).
#pragma once

#include <zov/crypto/zovpasswordencryptor.h>
#include <zov/store/zovdatastore.h>

#include <iosfwd>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class ZOVASNBMPString;
class ZOVASNP12PrivateKeyInfoBlob;
namespace zov::pem {
class CertIndex;
}

/// Reads its input once and keeps no file open. It belongs to one thread.
///
/// It holds certificates, all trusted and labelled with their subjects, CRLs from blocks labelled "CRL" or "X509 CRL"
/// (RFC 7468, 5), and private keys: PKCS#8 or PKCS#1, plain, encrypted by PKCS#8, or encrypted under a DEK-Info header.
/// A key makes a pair with the certificate whose public key is its own; a key that cannot be tried by a signature, and
/// states no public key, stays alone. A block that cannot be read is passed over with only a trace record, and so is
/// a key under another password.
///
/// A search for certificates by subject goes through an index, built at the first such search, and so does the test of
/// an insertion for a duplicate. A subclass that replaces the iteration over certificates is searched by walking it.
///
/// The only change is to insert a certificate. The destructor then replaces the file: certificates, pairs, lone keys,
/// CRLs under the labels that they were read under, and last, unchanged, the blocks that were passed over. Keys are
/// written encrypted under the store's password. Labels are not kept, nor is text outside the blocks, unless it holds
/// a damaged one. Of two stores that change one file, the last to go decides.
class ZOV_API ZOVPemDataStore : public ZOVDataStore {
public:
    /// Runs over the store that made it, and reaches what is inserted later.
    class ZOV_API ZOVPemIterator : public Iterator {
    public:
        explicit ZOVPemIterator(const ZOVPemDataStore* owner) : store(owner) {}

        unsigned long position = 0;
        const ZOVPemDataStore* store;
    };
    class ZOV_API ZOVPemCertIterator : public ZOVPemIterator {
    public:
        using ZOVPemIterator::ZOVPemIterator;
        ZOV_CLASS_IDENTITY("ZOVPemCertIterator", Iterator)
    };
    class ZOV_API ZOVPemKeyCertIterator : public ZOVPemIterator {
    public:
        using ZOVPemIterator::ZOVPemIterator;
        ZOV_CLASS_IDENTITY("ZOVPemKeyCertIterator", Iterator)
    };
    class ZOV_API ZOVPemKeyIterator : public ZOVPemIterator {
    public:
        using ZOVPemIterator::ZOVPemIterator;
        ZOV_CLASS_IDENTITY("ZOVPemKeyIterator", Iterator)
    };
    class ZOV_API ZOVPemCrlIterator : public ZOVPemIterator {
    public:
        using ZOVPemIterator::ZOVPemIterator;
        ZOV_CLASS_IDENTITY("ZOVPemCrlIterator", Iterator)
    };

    // An empty `factory` means the default one without FIPS. `label`, unless it is null, names the item of a text that
    // gives just one, if that is no lone key. A store without a file accepts insertions and writes nothing.

    /// Empty and writable.
    explicit ZOVPemDataStore(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    /// A malformed block, or a text that gives no item, throws ZOVException with ZOV_ERR_INVALID_DATA.
    ZOVPemDataStore(const ZOVPasswordEncryptor& password, const unsigned char* bytes, unsigned int count,
                    const char* label, bool readOnly, ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    /// These two take what fails as PEM for one DER certificate, and throw ZOVASNException if it is none. A file that
    /// cannot be read throws ZOVException with ZOV_ERR_INVALID_DATA.
    ZOVPemDataStore(const ZOVPasswordEncryptor& password, const char* fileName, const char* label, bool readOnly,
                    ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    ZOVPemDataStore(const ZOVPasswordEncryptor& password, ZOVString& text, const char* label, bool readOnly,
                    ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    /// A copy writes the file only if it is itself changed.
    ZOVPemDataStore(const ZOVPemDataStore& other);
    ZOVPemDataStore& operator=(const ZOVPemDataStore&) = delete;
    /// A write that fails leaves the old file and an error record in the trace.
    ~ZOVPemDataStore() override;

    ZOVDataStore* duplicate() const override;
    bool isReadOnly() const override;
    /// CRLs do not count.
    bool isEmpty() const override;

    Iterator* getCrlIterator() const override;
    Iterator* getCertIterator() const override;
    Iterator* getKeyCertIterator() const override;
    Iterator* getKeyCertReqIterator() const override;
    Iterator* getKeyIterator() const override;

    /// Except for requests, an iterator that is no ZOVPemIterator throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVCrlItem* getNextCrlItem(Iterator& iterator) const override;
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override;
    ZOVKeyCertItem* getNextKeyCertItem(Iterator& iterator) const override;
    ZOVKeyCertReqItem* getNextKeyCertReqItem(Iterator& iterator) const override;
    ZOVKeyItem* getNextKeyItem(Iterator& iterator) const override;

    /// The first match. CRLs are found by label only, and a certificate comes back trusted whatever its stored mark.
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

    /// 0 if the store contains it. Throws ZOVException with ZOVDB_ERR_DB_WRITE_FAILED if the store is read-only, or if
    /// its file holds something that a rewrite would lose.
    int insertItem(const ZOVCertItem& item) override;
    /// Whether the certificate is among those without a key.
    bool contains(const ZOVCertItem& item) const;

    // These change nothing and throw nothing.

    int insertItem(const ZOVStoreItem&) override { return 0; }
    int insertItem(const ZOVCrlItem&) override { return 0; }
    int insertItem(const ZOVKeyCertItem&) override { return 0; }
    int insertItem(const ZOVKeyCertReqItem&) override { return 0; }
    int insertItem(const ZOVKeyItem&) override { return 0; }

    int updateItem(const ZOVCrlItem&, const ZOVCrlItem&) override { return 0; }
    int updateItem(const ZOVCertItem&, const ZOVCertItem&) override { return 0; }
    int updateItem(const ZOVKeyCertItem&, const ZOVKeyCertItem&) override { return 0; }
    int updateItem(const ZOVKeyCertReqItem&, const ZOVKeyCertReqItem&) override { return 0; }
    int updateItem(const ZOVKeyCertReqItem&, const ZOVCertItem&) override { return 0; }
    int updateItem(const ZOVKeyItem&, const ZOVKeyItem&) override { return 0; }

    int deleteItem(const ZOVCrlItem&) override { return 0; }
    int deleteItem(const ZOVCertItem&) override { return 0; }
    int deleteItem(const ZOVKeyCertItem&) override { return 0; }
    int deleteItem(const ZOVKeyCertReqItem&) override { return 0; }
    int deleteItem(const ZOVKeyItem&) override { return 0; }

    bool isLoginRequired() const override { return false; }
    void login(const ZOVPasswordEncryptor&) override {}
    void logout() override {}
    void setPassword(const ZOVPasswordEncryptor&, const ZOVPasswordEncryptor&) override {}

    /// The file's name as it was given, or empty.
    ZOVString getLabel() const override;

    ZOV_CLASS_IDENTITY("ZOVPemDataStore", ZOVDataStore)

    // The steps of reading. The caller owns a new item; null means that no label could be made.

    /// Fills an empty store from the rest of the stream, and throws as the constructor from bytes does.
    void ZOVPemDataStore_is(const ZOVPasswordEncryptor& password, std::istream& in, const char* label);
    /// A label without a value gives "PEMPrivateKey:" and 32 random hexadecimal digits.
    ZOVKeyItem* createKeyItem(const ZOVASNBMPString& label, const ZOVASNPrivateKeyInfo& key) const;
    /// A label without a value gives "PEMCRL".
    static ZOVSharedPtr<ZOVCrlItem> createItem(const ZOVASNBMPString& label, const ZOVASNCertificateList& crl);
    /// As those of ZOVP12DataStoreImpl.
    static ZOVCertItem* createCertItem(const ZOVCertItemContainer& existing, const ZOVASNx509Certificate& certificate,
                                       const ZOVASNBMPString& label);
    static ZOVKeyCertItem* createKeyCertItem(const ZOVASNx509Certificate& certificate, const ZOVASNBMPString& label,
                                             const ZOVASNP12PrivateKeyInfoBlob& key);
    /// Signs and verifies, as ZOVKRYUtility::checkKeyPair. A key that cannot sign here, such as one of Ed25519 or an
    /// RSA key of three primes, belongs to an RSA public key of the same modulus and exponent, and to no other. Throws
    /// no ZOVException.
    bool isPrivateComponentOf(const ZOVASNSubjectPublicKeyInfo& publicKey, const ZOVASNPrivateKeyInfo& key) const;

private:
    friend class ZOVP7DataStore;
    class Reader;
    class TextWriter;

    void useFactory(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory);
    /// Makes the file the store's own, and gives what ZOVUtility::readBinaryFile gives.
    int readFile(const char* fileName, ZOVBuffer& content);
    void readText(const ZOVPasswordEncryptor& password, std::string_view text, const char* label);
    void readTextOrCertificate(zov::Bytes input, const char* label);
    /// Replaces the file by what `encode` gives, if the store has changed since it was read or last written.
    void writeBack(ZOVBuffer (*encode)(const ZOVPemDataStore&)) noexcept;
    /// The same with the PEM text, which goes to the file in pieces.
    void writeTextBack() noexcept;

    ZOVCertItemContainer certItems_;
    /// Follows certItems_, position for position.
    std::unique_ptr<zov::pem::CertIndex> certIndex_;
    ZOVKeyItemContainer keyItems_;
    ZOVKeyCertItemContainer keyCertItems_;
    std::vector<ZOVSharedPtr<ZOVCrlItem>> crlItems_;
    ZOVPasswordEncryptor password_;

    ZOVString fileName_;
    /// Where the name led when the store was opened.
    ZOVString path_;
    /// The text of the blocks that gave no item.
    ZOVBuffer unreadBlocks_;
    /// The bodies of the blocks that go on after their certificate or CRL, by its DER.
    std::map<ZOVBuffer, ZOVBuffer, zov::BufferLess> longBodies_;
    /// The labels of the CRL blocks, following crlItems_ position for position: the same CRL may stand under each.
    std::vector<std::string_view> crlLabels_;
    bool readOnly_ = false;
    bool rewriteLosesData_ = false;
    bool dirty_ = false;
};
