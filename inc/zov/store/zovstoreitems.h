// What key stores hold: certificates, private keys, pending requests and CRLs, each under a label.
//
// Items are values. Copies are cheap, because they share immutable DER, and may live on different threads; one item
// belongs to one thread. A label given as a buffer is the DER of a UTF8String, or empty for none; anything else throws
// ZOVASNException. A getter with a reference argument decodes into it, and throws ZOVASNException if it cannot.
#pragma once

#include <zov/crypto/zovkrykey.h>
#include <zov/runtime/zovidentity.h>

class ZOVASNCertificateList;
class ZOVASNCertificationRequest;
class ZOVASNCertificationRequestInfo;
class ZOVASNEncryptedPrivateKeyInfo;
class ZOVASNUTF8String;
class ZOVASNx500Name;
class ZOVASNx509Certificate;
class ZOVKRYAlgorithmFactory;

namespace zov {

/// Where an item keeps what it has decoded. A copy starts empty, because threads must not share a decoded tree.
template <class T>
struct DecodedCache {
    DecodedCache() = default;
    DecodedCache(const DecodedCache&) noexcept {}
    DecodedCache& operator=(const DecodedCache& other) noexcept {
        if (this != &other) object = ZOVSharedPtr<T>();
        return *this;
    }

    mutable ZOVSharedPtr<T> object;
};

}  // namespace zov

/// A label and two marks. A new item is trusted and not the default, whatever the items that it is made from are; an
/// item that a getter takes out of another has the label and the marks of the whole.
class ZOV_API ZOVStoreItem {
public:
    virtual ~ZOVStoreItem();
    ZOV_ROOT_IDENTITY("ZOVStoreItem")

    /// Without a label these give an empty text.
    void getLabel(ZOVASNUTF8String& label) const;
    ZOVString getLabelAsString() const;
    /// Empty without a label.
    ZOVBuffer getLabelDER() const { return label_; }
    /// Drops trailing zero bytes. A string without a value removes the label.
    void setLabel(const ZOVASNUTF8String& label);

    bool isTrusted() const { return trusted_; }
    void setTrusted(bool trusted) { trusted_ = trusted; }
    bool isDefault() const { return default_; }
    void setDefault(bool isDefault) { default_ = isDefault; }

protected:
    explicit ZOVStoreItem(const ZOVBuffer& label);
    explicit ZOVStoreItem(const ZOVASNUTF8String& label);
    ZOVStoreItem(const ZOVStoreItem&) = default;
    ZOVStoreItem& operator=(const ZOVStoreItem&) = default;

    /// A copy of `part` with this item's label and marks.
    template <class Item>
    Item described(const Item& part) const {
        Item copy(part);
        static_cast<ZOVStoreItem&>(copy) = *this;
        return copy;
    }

private:
    ZOVBuffer label_;
    bool trusted_ = true;
    bool default_ = false;
};

/// A certificate. Its signed part stays byte for byte as it was decoded, unless the caller has changed it since.
class ZOV_API ZOVCertItem : public ZOVStoreItem {
public:
    /// A certificate without a value throws ZOVASNException.
    ZOVCertItem(const ZOVASNx509Certificate& certificate, const ZOVBuffer& label);
    ZOVCertItem(const ZOVASNx509Certificate& certificate, const ZOVASNUTF8String& label);
    /// Shares the bytes without looking at them.
    ZOVCertItem(const ZOVBuffer& certificateDER, const ZOVBuffer& label);
    ZOV_CLASS_IDENTITY("ZOVCertItem", ZOVStoreItem)

    void getCertificate(ZOVASNx509Certificate& certificate) const;
    /// Decoded on first use; empty if the item has no certificate. Changing the object does not change the DER.
    ZOVSharedPtr<ZOVASNx509Certificate> getCertificate() const;
    ZOVBuffer getCertificateDER() const { return der_; }

private:
    ZOVBuffer der_;
    zov::DecodedCache<ZOVASNx509Certificate> decoded_;
};

/// A private key: PKCS#8, or a record that names a key held by a token or provider.
class ZOV_API ZOVKeyItem : public ZOVStoreItem {
public:
    ZOVKeyItem();
    ZOVKeyItem(const ZOVKRYKey& key, const ZOVBuffer& label);
    ZOVKeyItem(const ZOVKRYKey& key, const ZOVASNUTF8String& label);
    /// Keeps both forms of the key.
    ZOVKeyItem(const ZOVASNPrivateKeyInfo& info, const ZOVASNEncryptedPrivateKeyInfo& encrypted,
               const ZOVBuffer& label);
    ZOV_CLASS_IDENTITY("ZOVKeyItem", ZOVStoreItem)

    ZOVKRYKey getKey() const { return key_; }
    /// A key that is not PKCS#8 throws ZOV_ERR_INVALID_ARGUMENT.
    void getKeyInfo(ZOVASNPrivateKeyInfo& info) const;
    /// Throws ZOVASNException with ASN_VALUE_NOT_SET if the item has no encrypted form.
    void getEncKeyInfo(ZOVASNEncryptedPrivateKeyInfo& encrypted) const;

private:
    ZOVKRYKey key_;
    ZOVBuffer encrypted_;
};

/// A certificate with its private key. Nothing checks that the two belong together.
class ZOV_API ZOVKeyCertItem : public ZOVStoreItem {
public:
    /// Takes the certificate's label.
    ZOVKeyCertItem(const ZOVKeyItem& key, const ZOVCertItem& certificate);
    ZOVKeyCertItem(const ZOVKeyItem& key, const ZOVCertItem& certificate, const ZOVBuffer& label);
    ZOV_CLASS_IDENTITY("ZOVKeyCertItem", ZOVStoreItem)

    virtual ZOVKRYKey getKey() const;
    virtual ZOVKeyItem getKeyItem() const;
    void getKeyInfo(ZOVASNPrivateKeyInfo& info) const { key_.getKeyInfo(info); }
    void getEncKeyInfo(ZOVASNEncryptedPrivateKeyInfo& encrypted) const { key_.getEncKeyInfo(encrypted); }
    /// Drops the encrypted form, which is the old key's.
    void setKey(const ZOVKRYKey& key);

    ZOVCertItem getCertItem() const { return described(certificate_); }
    void getCertificate(ZOVASNx509Certificate& certificate) const { certificate_.getCertificate(certificate); }
    ZOVSharedPtr<ZOVASNx509Certificate> getCertificate() const { return certificate_.getCertificate(); }

private:
    ZOVKeyItem key_;
    ZOVCertItem certificate_;
};

/// A private key with its pending PKCS#10 request, which need not be signed yet.
class ZOV_API ZOVKeyCertReqItem : public ZOVStoreItem {
public:
    /// Takes the key's label.
    ZOVKeyCertReqItem(const ZOVKeyItem& key, const ZOVASNCertificationRequest& request);
    ZOVKeyCertReqItem(const ZOVKeyItem& key, const ZOVASNCertificationRequestInfo& info, const ZOVBuffer& label);
    /// Takes the request out of a placeholder. Any other certificate throws ZOV_ERR_INVALID_ARGUMENT.
    ZOVKeyCertReqItem(const ZOVKeyItem& key, const ZOVASNx509Certificate& placeholder, const ZOVBuffer& label);
    ZOV_CLASS_IDENTITY("ZOVKeyCertReqItem", ZOVStoreItem)

    /// Throws ZOVASNException with ASN_VALUE_NOT_SET until the request is signed.
    void getCertificationRequest(ZOVASNCertificationRequest& request) const;
    /// Replaces the request information too.
    void setCertificationRequest(const ZOVASNCertificationRequest& request);
    void getCertificationRequestInfo(ZOVASNCertificationRequestInfo& info) const;
    void getSubjectName(ZOVASNx500Name& subject) const;
    ZOVKeyItem getPrivateKeyItem() const { return described(key_); }
    /// Signs with the item's key, by the key's own algorithm with SHA-256. Null means the default factory.
    void signCertificationRequest(const ZOVKRYAlgorithmFactory* factory);

    /// A placeholder is a self-issued certificate that carries a request through a store that holds only certificates.
    static bool isCertRequestCertificate(const ZOVASNx509Certificate& certificate);
    static void buildCertReqCertificate(ZOVASNx509Certificate& placeholder, const ZOVASNAlgorithmID& signatureAlgorithm,
                                        const ZOVASNCertificationRequest& request, const ZOVKRYKey& privateKey,
                                        const ZOVKRYAlgorithmFactory& factory);

private:
    ZOVKeyItem key_;
    ZOVBuffer info_;
    ZOVBuffer request_;
};

/// A certificate revocation list.
class ZOV_API ZOVCrlItem : public ZOVStoreItem {
public:
    ZOVCrlItem(const ZOVASNCertificateList& crl, const ZOVBuffer& label);
    /// Shares the bytes without looking at them.
    ZOVCrlItem(const ZOVBuffer& crlDER, const ZOVBuffer& label);
    ZOV_CLASS_IDENTITY("ZOVCrlItem", ZOVStoreItem)

    void getCrl(ZOVASNCertificateList& crl) const;
    ZOVBuffer getCrlDER() const { return der_; }

private:
    ZOVBuffer der_;
};

// The encrypted items enter a store through insertItem(const ZOVStoreItem&), encrypted under the store's password.

/// An encrypted private key.
class ZOV_API ZOVEncKeyItem : public ZOVStoreItem {
public:
    ZOVEncKeyItem(const ZOVASNEncryptedPrivateKeyInfo& encrypted, const ZOVBuffer& label);
    ZOV_CLASS_IDENTITY("ZOVEncKeyItem", ZOVStoreItem)

    /// Valid until the item is assigned to or destroyed.
    const ZOVASNEncryptedPrivateKeyInfo& getEncKeyInfo() const;

private:
    ZOVBuffer der_;
    zov::DecodedCache<ZOVASNEncryptedPrivateKeyInfo> decoded_;
};

/// A certificate with its encrypted private key.
class ZOV_API ZOVEncKeyCertItem : public ZOVStoreItem {
public:
    /// Takes the certificate's label.
    ZOVEncKeyCertItem(const ZOVEncKeyItem& key, const ZOVCertItem& certificate);
    ZOV_CLASS_IDENTITY("ZOVEncKeyCertItem", ZOVStoreItem)

    /// Valid until the item is assigned to or destroyed.
    const ZOVASNEncryptedPrivateKeyInfo& getEncKeyInfo() const { return key_.getEncKeyInfo(); }
    ZOVCertItem getCertItem() const { return described(certificate_); }

private:
    ZOVEncKeyItem key_;
    ZOVCertItem certificate_;
};

/// A signed request with its encrypted private key.
class ZOV_API ZOVEncKeyCertReqItem : public ZOVStoreItem {
public:
    /// Takes the key's label.
    ZOVEncKeyCertReqItem(const ZOVEncKeyItem& key, const ZOVASNCertificationRequest& request);
    ZOV_CLASS_IDENTITY("ZOVEncKeyCertReqItem", ZOVStoreItem)

    ZOVEncKeyItem getPrivateEncKeyItem() const { return described(key_); }
    void getCertificationRequest(ZOVASNCertificationRequest& request) const;

private:
    ZOVEncKeyItem key_;
    ZOVBuffer request_;
};
