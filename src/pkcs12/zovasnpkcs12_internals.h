// What the parts of the PKCS #12 codec share.
#pragma once

#include <zov/pkcs12/zovasnpkcs12.h>

#include <vector>

namespace zov::pfx {

/// How a content is encrypted.
struct Protection {
    ZOVASNOID::Type algorithm;
    long iterations;

    bool isAsStrongAs(const Protection& other) const {
        return algorithm == other.algorithm && iterations >= other.iterations;
    }
};

/// The encodings of the bags that were skipped in one encrypted content, one after the other.
struct EncryptedBags {
    Protection protection;
    ZOVBuffer bags;
};

/// What a file held that has no place in the lists.
struct Skipped {
    ZOVBuffer plainBags;
    std::vector<EncryptedBags> encryptedBags;
    ZOVBuffer contents;  ///< Whole ContentInfos.
};

/// One step to undo: delete the item at `index` if one was `added` there, then put back the one that was `removed`.
struct Change {
    ZOVASNObjectContainer* list;
    unsigned long index;
    bool added;
    std::unique_ptr<ZOVASNObject> removed;
};

/// Copies through memory that is wiped. An absent source leaves the target absent.
void copyIfPresent(ZOVASNObject& target, const ZOVASNObject& source);

/// The bytes that the item's certificate or CRL was read from or, if it has been edited since, its DER.
ZOVBuffer encodingOf(const ZOVASNP12CertificateBlob& item);
ZOVBuffer encodingOf(const ZOVASNP12CrlBlob& item);

/// A SEQUENCE around elements that are already encoded. It is sensitive.
ZOVBuffer sequenceOf(const ZOVASNCBuffer& elements);

/// Appends the bags of the keys in the clear, then those of the certificates.
void writeKeysAndCertificates(const ZOVASNPFX& pfx, ZOVASNBuffer& bags);

/// Encrypts the SafeContents made of `bags` into the content of `info`.
void encryptBags(const ZOVBuffer& password, const ZOVASNCBuffer& bags, const Protection& protection,
                 const ZOVASNCBuffer& salt, ZOVASNContentInfo& info);

}  // namespace zov::pfx

struct ZOVASNPFX::Internals {
    /// Each takes the item into the end of the list, or deletes one from it, so that a transaction can undo that.
    void append(ZOVASNObjectContainer& list, std::unique_ptr<ZOVASNObject> item);
    void remove(ZOVASNObjectContainer& list, unsigned long index);
    void addCrl(ZOVASNP12CrlBlobContainer& list, const ZOVBuffer& crl, const ZOVASNBMPString& friendlyName,
                const ZOVASNOctetString& localKeyId);

    /// Adds the items of `contents` to `pfx`, and the encodings of its other bags to `skippedBags`.
    static void readBags(ZOVASNPFX& pfx, const ZOVASNSafeContents& contents, ZOVBuffer& skippedBags);

    zov::pfx::Skipped skipped;
    std::vector<zov::pfx::Change> changes;  // Empty outside a transaction.
    unsigned int openTransactions = 0;
};
