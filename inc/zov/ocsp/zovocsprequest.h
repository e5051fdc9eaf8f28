// OCSP requests (RFC 6960, 4.1), and how to build one.
//
// The builders throw: ZOVASNException for what cannot be encoded, and whatever the crypto operations throw. After a
// failure the request is half filled, and is to be discarded. A null factory means the process default.
#pragma once

#include <zov/runtime/zovbuffer.h>
#include <zov/x509/generalname.h>
#include <zov/x509/x509.h>

class ZOVKRYAlgorithmFactory;
class ZOVKRYKey;

enum ZOVASNOcspVersionType : int {
    ZOV_OCSP_V1 = 0,
    ZOV_OCSP_NO_VERSION = 0xFFFF  ///< Only as a DEFAULT, where it has v1 written out.
};

/// The version of a request or a response, by DEFAULT v1. Any number decodes.
class ZOV_API ZOVASNOcspVersion : public ZOVASNExplicit<ZOVASNInteger, 2, 0u> {
public:
    explicit ZOVASNOcspVersion(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspVersion() override;

    using ZOVASNObject::set_default_value;
    /// These three give ASN_INVALID_VALUE, changing nothing, for a version that they do not know.
    virtual int set_default_value(ZOVASNOcspVersionType version);
    virtual int set_value(ZOVASNOcspVersionType version);
    virtual int get_value(ZOVASNOcspVersionType& version) const;
    /// "0" for v1, otherwise "unknown".
    virtual ZOVString getVersionString() const;
};

/// CertID: how requests and responses name a certificate.
class ZOV_API ZOVASNOcspRequestCertID : public ZOVASNSequence {
public:
    explicit ZOVASNOcspRequestCertID(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspRequestCertID() override;

    /// Names `cert`, which `issuer` issued. A hash other than SHA-1 and MD5 throws ASN_INVALID_VALUE.
    void generateCertID(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
                        const ZOVASNAlgorithmID& hash, const ZOVKRYAlgorithmFactory* factory);

    ZOVASNAlgorithmID hashAlgorithm;
    ZOVASNOctetString issuerNameHash;
    ZOVASNOctetString issuerKeyHash;
    ZOVASNInteger serialNumber;

    /// SHA-1 of the whole certificate, by which the cache knows it. generateCertID sets it; it is never encoded.
    ZOVFastBuffer fingerprint;
};

/// Request: the question about one certificate.
class ZOV_API ZOVASNOcspRequestItem : public ZOVASNSequence {
public:
    explicit ZOVASNOcspRequestItem(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspRequestItem() override;

    ZOVASNOcspRequestCertID reqCert;
    ZOVASNExplicit<ZOVASNx509Extensions, 2, 0u> singleRequestExtensions;  ///< OPTIONAL
};

class ZOV_API ZOVASNOcspRequestItemList : public ZOVASNSequenceOf<ZOVASNOcspRequestItem> {
public:
    explicit ZOVASNOcspRequestItemList(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspRequestItemList() override;
};

/// TBSRequest: the part of a request that may be signed.
class ZOV_API ZOVASNOcspTBSRequest : public ZOVASNSequence {
public:
    explicit ZOVASNOcspTBSRequest(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspTBSRequest() override;

    ZOVASNOcspVersion version;
    ZOVASNExplicit<ZOVASNGeneralName, 2, 1u> requestorName;  ///< OPTIONAL
    ZOVASNOcspRequestItemList requestList;
    ZOVASNExplicit<ZOVASNx509Extensions, 2, 2u> requestExtensions;  ///< OPTIONAL
};

/// The certificates that accompany a signature.
class ZOV_API ZOVASNOcspCertList : public ZOVASNSequenceOf<ZOVASNx509Certificate> {
public:
    explicit ZOVASNOcspCertList(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspCertList() override;
};

/// Signature, of a request.
class ZOV_API ZOVASNOcspSignature : public ZOVASNSequence {
public:
    explicit ZOVASNOcspSignature(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspSignature() override;

    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signature;
    ZOVASNExplicit<ZOVASNOcspCertList, 2, 0u> certs;  ///< OPTIONAL
};

/// OCSPRequest. Keep it until the response has been checked against it.
class ZOV_API ZOVASNOcspRequest : public ZOVASNSequence {
public:
    explicit ZOVASNOcspRequest(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspRequest() override;

    /// With sendNonce, draws a new `nonce` and appends its extension. A nonceLength below 1 throws ZOVException with
    /// ZOV_ERR_INVALID_ARGUMENT.
    void generateRequestExtensions(ZOVASNx509Extensions& extensions, const ZOVKRYAlgorithmFactory* factory);
    /// Appends the question about `cert`, and `extensions`; only if that is null, those of generateRequestExtensions.
    void generateSingleUnsignedRequest(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
                                       const ZOVASNAlgorithmID& hashAlgorithm, const ZOVKRYAlgorithmFactory* factory,
                                       const ZOVASNx509Extensions* extensions);
    /// The same, signed in the name of the signer's subject. The signer's certificate is not sent.
    void generateSingleSignedRequest(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer,
                                     const ZOVKRYKey& signingKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                                     const ZOVASNx509Certificate& signerCertificate,
                                     const ZOVASNAlgorithmID& hashAlgorithm, const ZOVKRYAlgorithmFactory* factory,
                                     const ZOVASNx509Extensions* extensions);

    // Not encoded.
    bool sendNonce = false;
    int nonceLength = 8;
    ZOVASNOctetString nonce;  ///< The last one drawn; absent until then, so that no response's nonce matches it.

    ZOVASNOcspTBSRequest tbsRequest;
    ZOVASNExplicit<ZOVASNOcspSignature, 2, 0u> optionalSignature;  ///< OPTIONAL
};
