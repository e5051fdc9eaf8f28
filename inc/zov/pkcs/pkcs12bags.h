// The elements of a PKCS #12 file, and the items that its codec sorts them into.
#pragma once

#include <zov/asn1/asncontainer.h>
#include <zov/asn1/asnstrng.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/pkcs/pkcs8.h>
#include <zov/runtime/zovbuffer.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

/// SafeBag (RFC 7292, 4.2). In a secure one the value is secure too.
class ZOV_API ZOVASNSafeBag : public ZOVASNSequence {
public:
    explicit ZOVASNSafeBag(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSafeBag() override;

    /// Shows no bytes of a bag that can hold a key in the clear.
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNObjectID bagId;
    ZOVASNExplicit<ZOVASNAny, 2, 0u> bagValue;
    ZOVASNAttributes bagAttributes;  ///< OPTIONAL, and left out when empty.
};

/// SafeContents (RFC 7292, 4.2).
class ZOV_API ZOVASNSafeContents : public ZOVASNSequenceOf<ZOVASNSafeBag> {
public:
    explicit ZOVASNSafeContents(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSafeContents() override;

    /// Shows no bytes if any bag can hold a key in the clear.
    std::ostream& dump(std::ostream& out) const override;
};

/// CertBag (RFC 7292, 4.2.3).
class ZOV_API ZOVASNCertBag : public ZOVASNSequence {
public:
    explicit ZOVASNCertBag(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertBag() override;

    ZOVASNObjectID certId;
    ZOVASNExplicit<ZOVASNAny, 2, 0u> certValue;
};

/// CRLBag (RFC 7292, 4.2.4).
class ZOV_API ZOVASNCRLBag : public ZOVASNSequence {
public:
    explicit ZOVASNCRLBag(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCRLBag() override;

    ZOVASNObjectID crlId;
    ZOVASNExplicit<ZOVASNAny, 2, 0u> crlValue;
};

/// MacData (RFC 7292, 4).
class ZOV_API ZOVASNMACData : public ZOVASNSequence {
public:
    explicit ZOVASNMACData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNMACData() override;

    ZOVASNDigestInfo mac;
    ZOVASNOctetString macSalt;
    ZOVASNInteger iterations;  ///< DEFAULT 1
};

/// The values of a friendlyName attribute (RFC 2985, 5.5.1).
class ZOV_API ZOVASNP12FriendlyNames : public ZOVASNSetOf<ZOVASNBMPString> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

/// The values of a localKeyId attribute (RFC 2985, 5.5.2).
class ZOV_API ZOVASNP12KeyIDs : public ZOVASNSetOf<ZOVASNOctetString> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

namespace zov {

/// The content of a bag, followed by the two attributes that link and name it. Its DER serves only for copying.
class ZOV_API P12Item : public ZOVASNSequence {
public:
    ZOVASNBMPString friendlyName;  ///< OPTIONAL
    ZOVASNOctetString localKeyId;  ///< OPTIONAL

protected:
    explicit P12Item(ZOVASNSecurityType security);
    void register_with(ZOVASNObject& content);
};

}  // namespace zov

class ZOV_API ZOVASNP12CertificateBlob : public zov::P12Item {
public:
    explicit ZOVASNP12CertificateBlob(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNP12CertificateBlob() override;

    ZOVASNx509Certificate certificate;
    bool trusted = false;  ///< Not a component, so a copy through DER loses it.
    /// Not a component either: the bytes that ZOVASNPFX read `certificate` from, for the caller. What the item is
    /// written as, copied as or made into a store item as is `certificate` as it stands: the bytes that it was read
    /// from, over which its signature holds, until it changes or is read again, and its DER after.
    ZOVBuffer encoding;
};

/// Build it with ASN_SECURE.
class ZOV_API ZOVASNP12PrivateKeyInfoBlob : public zov::P12Item {
public:
    explicit ZOVASNP12PrivateKeyInfoBlob(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNP12PrivateKeyInfoBlob() override;

    /// Shows no bytes.
    std::ostream& dump(std::ostream& out) const override;

    ZOVASNPrivateKeyInfo privateKey;
};

class ZOV_API ZOVASNP12EncryptedPrivateKeyInfoBlob : public zov::P12Item {
public:
    explicit ZOVASNP12EncryptedPrivateKeyInfoBlob(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNP12EncryptedPrivateKeyInfoBlob() override;

    ZOVASNEncryptedPrivateKeyInfo encryptedPrivateKey;
};

class ZOV_API ZOVASNP12CrlBlob : public zov::P12Item {
public:
    explicit ZOVASNP12CrlBlob(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNP12CrlBlob() override;

    ZOVASNCertificateList crl;
    ZOVBuffer encoding;  ///< As that of a certificate item.
};

class ZOV_API ZOVASNP12CertificateBlobContainer : public ZOVASNTemplateContainer<ZOVASNP12CertificateBlob> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};

class ZOV_API ZOVASNP12PrivateKeyInfoBlobContainer : public ZOVASNTemplateContainer<ZOVASNP12PrivateKeyInfoBlob> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};

class ZOV_API ZOVASNP12EncryptedPrivateKeyInfoBlobContainer
    : public ZOVASNTemplateContainer<ZOVASNP12EncryptedPrivateKeyInfoBlob> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};

class ZOV_API ZOVASNP12CrlBlobContainer : public ZOVASNTemplateContainer<ZOVASNP12CrlBlob> {
public:
    using ZOVASNTemplateContainer::ZOVASNTemplateContainer;
};
