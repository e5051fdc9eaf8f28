// The PKCS #12 codec (RFC 7292): a file in the password integrity mode, as four lists of items.
#pragma once

#include <zov/pkcs/contentinfo.h>
#include <zov/pkcs/pkcs12bags.h>
#include <zov/runtime/zovbuffer.h>

class ZOVKRYDigestAlgorithm;

namespace zov::pfx {
struct Compact;
}

/// A PKCS #12 file in memory. It belongs to one thread, and does its cryptography with the default factory.
///
/// Every `password` is in the form that p12Convert2Unicode gives. Bags and contents that have no place in the lists,
/// such as secret bags, are kept out of sight: they go along in a copy, and encode() writes them back as protected as
/// they were. Bag attributes other than the name, the key identifier and the trusted mark are not kept on items.
class ZOV_API ZOVASNPFX : public ZOVASNSequence {
public:
    /// Makes the add, delete and update operations of its lifetime all or nothing: unless keep() was called, its end
    /// undoes them. It costs only as much as the changes do, however long the lists are.
    ///
    /// Transactions nest, and an outer one undoes what an inner one kept. A deleted item lives until the outermost
    /// ends, and comes back at its old address; an updated one comes back at a new address. clear(), decode() and
    /// assignment cannot be undone.
    class ZOV_API Transaction {
    public:
        explicit Transaction(ZOVASNPFX& pfx) noexcept;
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();

        void keep() noexcept { kept_ = true; }

    private:
        ZOVASNPFX& pfx_;
        std::size_t firstChange_;
        bool kept_ = false;
    };

    /// The security type has no effect: whatever can hold a key in the clear is always secure.
    explicit ZOVASNPFX(ZOVASNSecurityType security = ASN_NORMAL);
    /// Copies are deep, and include the trusted marks. The caller owns a duplicate.
    ZOVASNPFX(const ZOVASNPFX& other);
    ZOVASNPFX& operator=(const ZOVASNPFX& other);
    ZOVASNPFX* duplicate() const;
    ~ZOVASNPFX() override;

    /// Drops the fields' values, the items and whatever else was kept from a file.
    void clear();
    /// The fields, and the items by their addresses. No key ever appears.
    std::ostream& dump(std::ostream& out) const override;

    /// Replaces the content by that of a file, whose MAC is checked before anything else is read.
    ///
    /// Throws ZOVASNException for a malformed file, ASN_PKCS12_BAD_PASSWORD among them for a wrong or missing MAC.
    /// Returns the status of the first content that could not be read: the lists then lack its items, and must not be
    /// written back. `encAlg` and `encIter` are those of the last encrypted content; without one they are 0 and
    /// unchanged, and PBES2 reports no count.
    int decode(const ZOVBuffer& password, const ZOVASNCBuffer& data, ZOVASNOID::Type& encAlg, long& encIter,
               ZOVASNOID::Type& macAlg, long& macIter);
    /// Puts the file's DER into `out`, and returns 0. A null salt stands for 16 random bytes. `out` stays as it was
    /// after a failure, which is thrown, and also when there is nothing at all to write.
    int encode(const ZOVBuffer& password, ZOVBuffer& out, ZOVASNOID::Type encAlg, long encIter,
               const ZOVBuffer* encSalt, ZOVASNOID::Type macAlg, long macIter, const ZOVBuffer* macSalt);
    /// False if something kept from the file is itself encrypted under a password, such as a shrouded key in a secret
    /// bag. It can only be written back as it is, so a new password would not open it.
    bool canChangePassword() const;

    /// Append copies, with the name and the identifier if they are present, and return 0. There is no test for
    /// duplicates. A failure throws ZOVASNException and leaves the list as it was.
    int addCert(const ZOVASNx509Certificate& certificate, const ZOVASNBMPString& friendlyName,
                const ZOVASNOctetString& localKeyId, bool trusted);
    /// From a certificate's encoding, which is then what encode() writes.
    int addCert(const ZOVBuffer& certificate, const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId,
                bool trusted);
    int addPrivateKey(const ZOVASNPrivateKeyInfo& key, const ZOVASNBMPString& friendlyName,
                      const ZOVASNOctetString& localKeyId);
    int addEncryptedPrivateKey(const ZOVASNEncryptedPrivateKeyInfo& key, const ZOVASNBMPString& friendlyName,
                               const ZOVASNOctetString& localKeyId);
    int addCrl(const ZOVASNCertificateList& crl, const ZOVASNBMPString& friendlyName,
               const ZOVASNOctetString& localKeyId);

    /// These return 0, and change nothing for an index past the end.
    int deleteCert(unsigned int index);
    int deletePrivateKey(unsigned int index);
    int deleteEncryptedPrivateKey(unsigned int index);
    int deleteCrl(unsigned int index);
    /// The arguments may be the item's own fields.
    int updateEncryptedPrivateKey(unsigned int index, const ZOVASNEncryptedPrivateKeyInfo& key,
                                  const ZOVASNBMPString& friendlyName, const ZOVASNOctetString& localKeyId);

    /// Each byte as a big-endian character, then a zero character; no bytes for an empty password. It is sensitive.
    static ZOVBuffer p12Convert2Unicode(const ZOVBuffer& password);
    /// The low byte of each character, the terminator's included. Fewer than two bytes stay as they are.
    static ZOVFastBuffer p12Convert2Unicode_1_BYTE(const ZOVFastBuffer& bmp);

    // The steps of decode() and encode().

    /// 0, ASN_VALUE_NOT_SET or ASN_PKCS12_BAD_VERSION.
    int validateVersion() const;
    /// 0 or ASN_PKCS12_BAD_PASSWORD. `macAlg` becomes the digest that macData names.
    int validateMAC(const ZOVBuffer& password, ZOVASNOID::Type& macAlg) const;
    /// The HMAC of `data` under the key that macData's salt and count give. Returns 0, and throws failures.
    int calculateMAC(ZOVBuffer& mac, const ZOVBuffer& password, ZOVASNOID::Type macAlg,
                     const ZOVASNCBuffer& data) const;
    /// One digest's length of key (RFC 7292, B.2) from macData's salt and count.
    ZOVBuffer computeP12Key(const ZOVBuffer& password, unsigned char id, ZOVASNOID::Type macAlg,
                            ZOVKRYDigestAlgorithm& digest) const;
    /// Fills the content of `info` with the shrouded keys and the CRLs. Returns 0, and throws failures.
    int encodeP12Data(ZOVASNContentInfo* info);
    /// As encodeP12Data, with the keys in the clear and the certificates, encrypted as a whole.
    int encodeP12EncryptedData(const ZOVBuffer& password, ZOVASNContentInfo* info, ZOVASNOID::Type encAlg, long encIter,
                               const ZOVASNCBuffer& salt);
    /// Append the items of one content. A content that cannot be read gives a status; a bad bag in it is thrown, and
    /// the items before that bag stay.
    int decodeP12Data(const ZOVASNContentInfo* info);
    int decodeP12EncryptedData(const ZOVBuffer& password, const ZOVASNContentInfo* info, ZOVASNOID::Type& encAlg,
                               long& encIter, ZOVBuffer& salt);
    int decodeP12SafeContents(const ZOVASNSafeContents& contents);

    // The lists own their items, in the order added. They are not components.
    ZOVASNP12CertificateBlobContainer certificates;
    ZOVASNP12PrivateKeyInfoBlobContainer privateKeys;
    ZOVASNP12EncryptedPrivateKeyInfoBlobContainer encryptedPrivateKeys;
    ZOVASNP12CrlBlobContainer crls;

    ZOVASNInteger version;
    ZOVASNContentInfo authSafe;
    ZOVASNMACData macData;  ///< OPTIONAL

private:
    struct Internals;
    friend struct zov::pfx::Compact;

    std::unique_ptr<Internals> internals_;
};
