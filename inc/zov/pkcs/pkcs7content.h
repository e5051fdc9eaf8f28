// The PKCS #7 contents other than signed data. They carry values; nothing here encrypts or hashes.
#pragma once

#include <zov/asn1/asntemplates.h>
#include <zov/x500/asnnames.h>
#include <zov/x509/algorithmid.h>

/// IssuerAndSerialNumber (RFC 2315, 6.7), which is also a search key of the key stores.
class ZOV_API ZOVASNIssuerAndSerialNumber : public ZOVASNSequence {
public:
    explicit ZOVASNIssuerAndSerialNumber(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNIssuerAndSerialNumber() override;

    ZOV_ASN_IDENTITY();

    ZOVASNx500Name issuer;
    ZOVASNInteger serialNumber;
};

/// EncryptedContentInfo (RFC 2315, 10.1).
class ZOV_API ZOVASNEncryptedContentInfo : public ZOVASNSequence {
public:
    explicit ZOVASNEncryptedContentInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNEncryptedContentInfo() override;

    ZOVASNObjectID contentType;
    ZOVASNAlgorithmID contentEncryptionAlgorithm;
    ZOVASNImplicit<ZOVASNOctetString, 2, 0u> encryptedContent;  ///< OPTIONAL
};

/// EncryptedData (RFC 2315, 13).
class ZOV_API ZOVASNEncryptedData : public ZOVASNSequence {
public:
    explicit ZOVASNEncryptedData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNEncryptedData() override;

    ZOVASNInteger version;
    ZOVASNEncryptedContentInfo encryptedContentInfo;
};

/// RecipientInfo (RFC 2315, 10.2).
class ZOV_API ZOVASNRecipientInfo : public ZOVASNSequence {
public:
    explicit ZOVASNRecipientInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNRecipientInfo() override;

    ZOVASNInteger version;
    ZOVASNIssuerAndSerialNumber issuerAndSerialNumber;
    ZOVASNAlgorithmID keyEncryptionAlgorithm;
    ZOVASNOctetString encryptedKey;
};

class ZOV_API ZOVASNRecipientInfos : public ZOVASNSetOf<ZOVASNRecipientInfo> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

/// EnvelopedData (RFC 2315, 10.1).
class ZOV_API ZOVASNEnvelopedData : public ZOVASNSequence {
public:
    explicit ZOVASNEnvelopedData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNEnvelopedData() override;

    ZOVASNInteger version;
    ZOVASNRecipientInfos recipientInfos;
    ZOVASNEncryptedContentInfo encryptedContentInfo;
};

/// The ContentInfo inside digested data, whose content must be there and must be octets.
class ZOV_API ZOVASNDigestContentInfo : public ZOVASNSequence {
public:
    explicit ZOVASNDigestContentInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDigestContentInfo() override;

    ZOVASNObjectID contentType;
    ZOVASNExplicit<ZOVASNOctetString, 2, 0u> content;
};

/// DigestedData (RFC 2315, 12).
class ZOV_API ZOVASNDigestedData : public ZOVASNSequence {
public:
    explicit ZOVASNDigestedData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDigestedData() override;

    ZOVASNInteger version;
    ZOVASNAlgorithmID digestAlgorithm;
    ZOVASNDigestContentInfo contentInfo;
    ZOVASNOctetString digest;
};

/// DigestInfo (RFC 2315, 9.4).
class ZOV_API ZOVASNDigestInfo : public ZOVASNSequence {
public:
    explicit ZOVASNDigestInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDigestInfo() override;

    ZOVASNAlgorithmID digestAlgorithm;
    ZOVASNOctetString digest;
};
