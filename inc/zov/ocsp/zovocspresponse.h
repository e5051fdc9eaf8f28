// OCSP responses (RFC 6960, 4.2): their form, how a client checks one and how a responder makes one.
#pragma once

#include <zov/ocsp/zovocsprequest.h>
#include <zov/x509/crl.h>
#include <zov/x509/distributionpoint.h>

#include <map>
#include <set>
#include <vector>

class ZOVValidator;

/// OCSPResponseStatus.
enum ZOVASNOcspResponseStatusType : int {
    OCSP_successful = 0,
    OCSP_malformedRequest = 1,
    OCSP_internalError = 2,
    OCSP_tryLater = 3,
    OCSP_not_used = 4,
    OCSP_sigRequired = 5,
    OCSP_unauthorized = 6
};

/// RevokedInfo.
class ZOV_API ZOVASNOcspRevokedInfo : public ZOVASNSequence {
public:
    explicit ZOVASNOcspRevokedInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspRevokedInfo() override;

    ZOVASNGeneralizedTime revocationTime;
    ZOVASNExplicit<ZOVASNXCRLReason, 2, 0u> revocationReason;  ///< OPTIONAL
};

/// CertStatus. Selecting `good` or `unknown` is all that they need.
class ZOV_API ZOVASNOcspCertStatusDetail : public ZOVASNChoice {
public:
    /// For select() and selected().
    enum Selection { kGood, kRevoked, kUnknown };

    explicit ZOVASNOcspCertStatusDetail(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspCertStatusDetail() override;

    /// "good", "revoked", "unknown" or, without a selection, "unknown value".
    virtual ZOVString getStatusString() const;

    ZOVASNImplicit<ZOVASNNull, 2, 0u> good;
    ZOVASNImplicit<ZOVASNOcspRevokedInfo, 2, 1u> revoked;
    ZOVASNImplicit<ZOVASNNull, 2, 2u> unknown;
};

/// SingleResponse: the answer about one certificate.
class ZOV_API ZOVASNOcspSingleResponse : public ZOVASNSequence {
public:
    explicit ZOVASNOcspSingleResponse(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspSingleResponse() override;

    ZOVASNOcspRequestCertID certID;
    ZOVASNOcspCertStatusDetail certStatus;
    ZOVASNGeneralizedTime thisUpdate;
    ZOVASNExplicit<ZOVASNGeneralizedTime, 2, 0u> nextUpdate;       ///< OPTIONAL
    ZOVASNExplicit<ZOVASNx509Extensions, 2, 1u> singleExtensions;  ///< OPTIONAL
};

class ZOV_API ZOVASNOcspSingleResponseList : public ZOVASNSequenceOf<ZOVASNOcspSingleResponse> {
public:
    explicit ZOVASNOcspSingleResponseList(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspSingleResponseList() override;
};

/// ResponderID.
class ZOV_API ZOVASNOcspResponderID : public ZOVASNChoice {
public:
    /// For select() and selected().
    enum Selection { kByName, kByKey };

    explicit ZOVASNOcspResponderID(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspResponderID() override;

    /// "name", "keyHash" or, without a selection, "unknown value".
    virtual ZOVString getTypeString() const;

    ZOVASNExplicit<ZOVASNx500Name, 2, 1u> byName;
    ZOVASNExplicit<ZOVASNOctetString, 2, 2u> byKey;  ///< SHA-1 of the bits of the responder's public key.
};

/// ResponseData: the part of a response that is signed.
class ZOV_API ZOVASNOcspBasicTBSResponseData : public ZOVASNSequence {
public:
    explicit ZOVASNOcspBasicTBSResponseData(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspBasicTBSResponseData() override;

    ZOVASNOcspVersion version;
    ZOVASNOcspResponderID responderID;
    ZOVASNGeneralizedTime producedAt;
    ZOVASNOcspSingleResponseList responses;
    ZOVASNExplicit<ZOVASNx509Extensions, 2, 1u> responseExtensions;  ///< OPTIONAL
};

/// BasicOCSPResponse.
class ZOV_API ZOVASNOcspBasicResponse : public ZOVASNSequence {
public:
    explicit ZOVASNOcspBasicResponse(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspBasicResponse() override;

    ZOVASNOcspBasicTBSResponseData tbsResponseData;
    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signature;
    ZOVASNExplicit<ZOVASNOcspCertList, 2, 0u> certs;  ///< OPTIONAL
};

/// ResponseBytes. Any type decodes; for id-pkix-ocsp-basic, `response` holds a ZOVASNOcspBasicResponse.
class ZOV_API ZOVASNOcspResponseBytes : public ZOVASNSequence {
public:
    explicit ZOVASNOcspResponseBytes(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspResponseBytes() override;

    ZOVASNObjectID responseType;
    ZOVASNOctetString response;
};

/// The value of the id-pkix-ocsp-nocheck extension (RFC 6960, 4.2.2.2.1).
class ZOV_API ZOVASNOCSPNoCheckExtension : public ZOVASNNull {
public:
    explicit ZOVASNOCSPNoCheckExtension(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOCSPNoCheckExtension() override;
};

/// OCSPResponse. A null factory means the process default; a validator must not be null.
///
/// Its schema and encoding are defined with this header, in src/ocsp; its checks and its responder need the validator
/// and are defined above it, in src/validation (zovocsp_checks.cpp, zovocsp_responder.cpp, zovocsp_signer.cpp), as
/// every class that spans the folders is.
class ZOV_API ZOVASNOcspResponse : public ZOVASNSequence {
public:
    explicit ZOVASNOcspResponse(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOcspResponse() override;

    /// The name of the status, such as "OCSP_tryLater", or "unknown".
    virtual ZOVString getStatusString() const;

    // The client's side. A bad response gives a code; what the validator and its sources throw passes on.

    /// The verdict about the first certificate of `request`, which is `subject`: 0 for good, ZOVVAL_ERR_REVOKED_CERT,
    /// and past nextUpdate ZOVVAL_ERR_OCSP_OLDBUTGOOD or ZOVVAL_ERR_OCSP_OLDBUTREVOKED. These four come only from a
    /// response that passed every check below; any other code says that the status is not known.
    /// thisUpdate is not examined, and a response without nextUpdate never grows old.
    int validateNotRevoked(const ZOVASNOcspRequest& request, const ZOVASNx509Certificate& subject,
                           const ZOVASNx509Certificate& issuer, const ZOVValidator* validator,
                           const ZOVKRYAlgorithmFactory* factory) const;
    /// A status that RFC 6960 does not define gives ASN_INVALID_VALUE and OCSP_unauthorized.
    int get_responseStatus(ZOVASNOcspResponseStatusType& status) const;
    /// 0 for v1.
    int validateRequestVersion(const ZOVASNOcspRequest& request) const;
    int validateBasicResponseVersion(const ZOVASNOcspBasicResponse& basic) const;
    /// 0 only if the response repeats the nonce that `request` drew.
    int validateBasicResponseNonce(const ZOVASNOcspBasicResponse& basic, const ZOVASNOcspRequest& request) const;
    /// Whether the extended key usage names id-kp-OCSPSigning itself.
    bool validateResponderCertExtensions(const ZOVASNx509Certificate& cert) const;
    /// Whether the certificate carries id-pkix-ocsp-nocheck, as an extension or as a key purpose.
    bool isNoCertCRLChecking(const ZOVASNx509Certificate& cert) const;
    /// 0 if this key signed the response, in DER or with its version written out.
    int validateBasicResponseSignature(const ZOVASNOcspBasicResponse& basic, const ZOVASNSubjectPublicKeyInfo& key,
                                       const ZOVKRYAlgorithmFactory* factory) const;
    /// 0 if the signer is a valid delegate of `issuer` that the response carries, `issuer` itself, or a trust point or
    /// a valid OCSP signer in the validator's sources, which may answer for any issuer. Never one of the other
    /// verdicts.
    int validateBasicResponseSignature(const ZOVASNOcspBasicResponse& basic, const ZOVASNx509Certificate& subject,
                                       const ZOVASNx509Certificate& issuer, const ZOVValidator* validator,
                                       const ZOVKRYAlgorithmFactory* factory) const;

    // The responder's side. Each form replaces this response by the signed answer to the DER request `requestData`.
    // The result is 0 also when the request is refused with a status; failures to digest or sign are thrown.
    // The second algorithm is not used, and the signature of a request is not checked.

    /// Answers for the CAs in the validator's sources, from their CRLs in `crls`, which are not verified: revoked if
    /// any lists the certificate as of now, and unknown if there is none or one is malformed.
    /// CRLs are matched by the issuer's name alone and their scope is not examined, so give each CA's complete set:
    /// from a delta or a partial CRL alone, whatever it does not list is answered good.
    int generate(const ZOVBuffer& requestData, const ZOVASNx509Certificate& issuerCertificate,
                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                 const ZOVASNx509Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                 const ZOVValidator* validator, const ZOVKRYAlgorithmFactory* factory, const ZOVASNCRLContainer* crls);
    int generate(const ZOVBuffer& requestData, const ZOVASNx509Certificate& issuerCertificate,
                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                 const ZOVASNx509Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                 const ZOVValidator* validator, const ZOVKRYAlgorithmFactory* factory,
                 const ZOVASNCertificateList* crl);
    /// Answer only for the CA of `issuerCertificate`'s name, from its revoked serial numbers: numbers, or DER INTEGERs.
    int generate(const ZOVBuffer& requestData, const ZOVASNx509Certificate& issuerCertificate,
                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                 const ZOVASNx509Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                 const ZOVValidator* validator, const ZOVKRYAlgorithmFactory* factory, std::vector<int> revokedSerials);
    int generate(const ZOVBuffer& requestData, const ZOVASNx509Certificate& issuerCertificate,
                 const ZOVKRYKey& responderKey, const ZOVASNAlgorithmID& signatureAlgorithm,
                 const ZOVASNx509Certificate& responderCertificate, const ZOVASNAlgorithmID& unused,
                 const ZOVValidator* validator, const ZOVKRYAlgorithmFactory* factory,
                 std::vector<ZOVBuffer> revokedSerials);
    /// Learns the CAs that the validator's sources list for an empty name, by their hashes under SHA-1 or MD5.
    /// generate does this once for each algorithm, and so does not see later changes of the sources.
    void buildIssuerNameMap(const ZOVValidator* validator, const ZOVASNAlgorithmID& hashAlgorithm,
                            const ZOVKRYAlgorithmFactory* factory);

    // Not encoded.
    bool nonceCheckRequired = false;      ///< Whether a missing or wrong nonce fails validateNotRevoked.
    bool keyHashMismatchAllowed = false;  ///< Whether an answer with another issuerKeyHash counts.

    ZOVASNEnumerated responseStatus;
    ZOVASNExplicit<ZOVASNOcspResponseBytes, 2, 0u> responseBytes;  ///< OPTIONAL

private:
    const ZOVASNx509Certificate* findIssuer(const ZOVASNOcspRequestCertID& id, const ZOVValidator* validator,
                                            const ZOVKRYAlgorithmFactory* factory);

    std::map<ZOVBuffer, std::unique_ptr<ZOVASNx509Certificate>, zov::BufferLess> issuers_;  // By name and key hash.
    std::set<ZOVASNOID::Type> mappedHashes_;
};
