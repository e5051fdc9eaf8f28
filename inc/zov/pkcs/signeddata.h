// PKCS #7 signed data. These types carry signatures; they do not make or check them.
#pragma once

#include <zov/pkcs/attribute.h>
#include <zov/pkcs/pkcs7content.h>
#include <zov/x509/crl.h>
#include <zov/x509/x509.h>

namespace zov {

/// SignerInfo (RFC 2315, 9.2). In a new one both attribute sets are empty and present, and so are written.
class ZOV_API SignerInfo : public ZOVASNSequence {
public:
    explicit SignerInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~SignerInfo() override;

    ZOVASNInteger version;
    ZOVASNIssuerAndSerialNumber issuerAndSerialNumber;
    ZOVASNAlgorithmID digestAlgorithm;
    ZOVASNImplicit<ZOVASNAttributes, 2, 0u> authenticatedAttributes;  ///< OPTIONAL
    ZOVASNAlgorithmID digestEncryptionAlgorithm;
    ZOVASNOctetString encryptedDigest;
    ZOVASNImplicit<ZOVASNAttributes, 2, 1u> unauthenticatedAttributes;  ///< OPTIONAL
};

}  // namespace zov

// Each of the three forms of signed data has signer classes of its own.

class ZOV_API ZOVASNSignerInfo : public zov::SignerInfo {
public:
    using SignerInfo::SignerInfo;
};

class ZOV_API ZOVASNPKCSSignerInfo : public zov::SignerInfo {
public:
    using SignerInfo::SignerInfo;
};

class ZOV_API ZOVASNPKCS7SignerInfo : public zov::SignerInfo {
public:
    using SignerInfo::SignerInfo;
};

class ZOV_API ZOVASNSignerInfos : public ZOVASNSetOf<ZOVASNSignerInfo> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

class ZOV_API ZOVASNPKCSSignerInfos : public ZOVASNSetOf<ZOVASNPKCSSignerInfo> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

class ZOV_API ZOVASNPKCS7SignerInfos : public ZOVASNSetOf<ZOVASNPKCS7SignerInfo> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

class ZOV_API ZOVASNDigestAlgorithmIDs : public ZOVASNSetOf<ZOVASNAlgorithmID> {
public:
    using ZOVASNSetOf::ZOVASNSetOf;
};

/// Despite its name it holds only X.509 certificates; an extended certificate does not decode.
class ZOV_API ZOVASNExtendedCertsAndCertificates : public ZOVASNSetOf<ZOVASNx509Certificate> {
public:
    explicit ZOVASNExtendedCertsAndCertificates(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNExtendedCertsAndCertificates() override;

    std::ostream& dump(std::ostream& out) const override;
};

class ZOV_API ZOVASNCertRevocationLists : public ZOVASNSetOf<ZOVASNCertificateList> {
public:
    explicit ZOVASNCertRevocationLists(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertRevocationLists() override;

    std::ostream& dump(std::ostream& out) const override;
};

/// What signed data can enclose. Decoding goes by shape, not by content type.
class ZOV_API ZOVASNSignedContent : public ZOVASNChoice {
public:
    explicit ZOVASNSignedContent(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSignedContent() override;

    enum Alternative { DATA, DIGESTED_DATA, ENCRYPTED_DATA, ENVELOPED_DATA };

    ZOVASNOctetString data;
    ZOVASNDigestedData digestedData;
    ZOVASNEncryptedData encryptedData;
    ZOVASNEnvelopedData envelopedData;
};

/// The ContentInfo inside signed data.
class ZOV_API ZOVASNSignedContentInfo : public ZOVASNSequence {
public:
    explicit ZOVASNSignedContentInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSignedContentInfo() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNObjectID contentType;                          ///< At first signedData.
    ZOVASNExplicit<ZOVASNSignedContent, 2, 0u> content;  ///< OPTIONAL
};

namespace zov {

/// SignedData (RFC 2315, 9.1). In a new one the two tagged sets are empty and present, and so are written.
template <class Signers>
class ZOV_API SignedDataOf : public ZOVASNSequence {
public:
    ZOVASNInteger version;
    ZOVASNDigestAlgorithmIDs digestAlgorithms;
    ZOVASNSignedContentInfo signedContentInfo;
    ZOVASNImplicit<ZOVASNExtendedCertsAndCertificates, 2, 0u> certificates;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNCertRevocationLists, 2, 1u> crls;                   ///< OPTIONAL
    Signers signerInfos;

protected:
    explicit SignedDataOf(ZOVASNSecurityType security) : ZOVASNSequence(security) {
        register_members(*this, version, digestAlgorithms, signedContentInfo, optional(certificates), optional(crls),
                         signerInfos);
    }
};

}  // namespace zov

/// The signed data of a ZOVASNContentInfo.
class ZOV_API ZOVASNPKCSSignedData : public zov::SignedDataOf<ZOVASNPKCSSignerInfos> {
public:
    explicit ZOVASNPKCSSignedData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCSSignedData() override;
};

/// The signed data of a ZOVASNPKCS7.
class ZOV_API ZOVASNPKCS7SignedData : public zov::SignedDataOf<ZOVASNPKCS7SignerInfos> {
public:
    explicit ZOVASNPKCS7SignedData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPKCS7SignedData() override;

    std::ostream& dump(std::ostream& out) const override;
};

class ZOV_API ZOVASNCertList : public ZOVASNSequenceOf<ZOVASNx509Certificate> {
public:
    using ZOVASNSequenceOf::ZOVASNSequenceOf;
};

/// Decoding always selects the ANY; encrypted data is only for writing.
class ZOV_API ZOVASNSignedDataContent : public ZOVASNChoice {
public:
    explicit ZOVASNSignedDataContent(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSignedDataContent() override;

    enum Alternative { ANY_CONTENT, ENCRYPTED_DATA };

    ZOVASNAny anyContent;
    ZOVASNEncryptedData encryptedData;
};

/// A ContentInfo whose content stays undecoded.
class ZOV_API ZOVASNSignedDataContentInfo : public ZOVASNSequence {
public:
    explicit ZOVASNSignedDataContentInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSignedDataContentInfo() override;

    ZOVASNObjectID contentType;
    ZOVASNExplicit<ZOVASNSignedDataContent, 2, 0u> content;  ///< OPTIONAL
};

/// The form in which certificate bundles are written. It differs from RFC 2315 in holding one CRL, not a set.
class ZOV_API ZOVASNSignedData : public ZOVASNSequence {
public:
    explicit ZOVASNSignedData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSignedData() override;

    ZOVASNInteger version;
    ZOVASNDigestAlgorithmIDs digestAlgorithms;
    ZOVASNSignedDataContentInfo signedContentInfo;
    ZOVASNImplicit<ZOVASNCertList, 2, 0u> certificates;  ///< OPTIONAL, and left out when empty.
    ZOVASNImplicit<ZOVASNCertificateList, 2, 1u> crls;   ///< OPTIONAL
    ZOVASNSignerInfos signerInfos;
};
