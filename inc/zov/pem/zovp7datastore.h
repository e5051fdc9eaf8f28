// The store over a certificate bundle: PKCS #7 signed data (RFC 2315, 9.1).
#pragma once

#include <zov/pem/zovpemdatastore.h>

/// Holds the bundle's certificates, all trusted, and checks no signature. The chain that the bundle's first certificate
/// is part of comes first, from its root down; the others follow in the bundle's order.
///
/// After an insertion the destructor replaces the file by a bare bundle in DER, whatever its form was. So a file that
/// also has CRLs, content, signers or further PEM blocks refuses insertions, with ZOVDB_ERR_DB_WRITE_FAILED.
class ZOV_API ZOVP7DataStore : public ZOVPemDataStore {
public:
    class ZOV_API ZOVP7CertIterator : public ZOVPemCertIterator {
    public:
        using ZOVPemCertIterator::ZOVPemCertIterator;
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): to callers it is no kind of its PEM base.
        ZOV_CLASS_IDENTITY("ZOVP7CertIterator", Iterator)
    };

    // `label`, unless it is null, names the certificate of a bundle that has just one. What is no signed data with a
    // certificate throws ZOVASNException, but plain and encrypted data throw ZOV_ERR_INVALID_ARGUMENT.

    /// These two take S/MIME, PEM or DER. An empty input throws ZOVException with code 0, an unreadable file with -1.
    ZOVP7DataStore(const char* fileName, const char* label, bool readOnly,
                   ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    ZOVP7DataStore(ZOVString& bundle, const char* label, bool readOnly,
                   ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    ZOVP7DataStore(const ZOVASNCBuffer& der, const char* label, bool readOnly,
                   ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    /// Empty and writable.
    explicit ZOVP7DataStore(ZOVSharedPtr<const ZOVKRYAlgorithmFactory> factory = {});
    ZOVP7DataStore(const ZOVP7DataStore& other);
    ZOVP7DataStore& operator=(const ZOVP7DataStore&) = delete;
    ~ZOVP7DataStore() override;

    ZOVDataStore* duplicate() const override;

    Iterator* getCertIterator() const override;
    Iterator* getKeyCertIterator() const override;
    /// An iterator that is no ZOVP7CertIterator throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVCertItem* getNextCertItem(Iterator& iterator) const override;

    // There are no pairs, whatever the iterator, the index or the key.

    using ZOVPemDataStore::getItem;
    using ZOVPemDataStore::getItemCount;
    ZOVKeyCertItem* getNextKeyCertItem(Iterator&) const override { return nullptr; }
    ZOVKeyCertItem* getItem(KeyCertUniqueIndex, const ZOVASNObject&) const override { return nullptr; }
    unsigned long getItemCount(KeyCertMultiIndex, const ZOVASNObject&) const override { return 0; }

    // NOLINTNEXTLINE(bugprone-parent-virtual-call): to callers it is no kind of its PEM base.
    ZOV_CLASS_IDENTITY("ZOVP7DataStore", ZOVDataStore)

    /// Appends the certificates of a bundle in DER. That does not count as a change.
    void extractCerts(const ZOVASNCBuffer& der, const char* label);

private:
    void readAnyForm(const ZOVBuffer& input, const char* label);
    static ZOVBuffer encodeBundle(const ZOVPemDataStore& store);
};
