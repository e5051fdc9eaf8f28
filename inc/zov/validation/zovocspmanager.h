// The OCSP revocation check of one certificate, as a validation engine makes it.
#pragma once

#include <zov/runtime/zovbuffer.h>

class ZOVASNOcspRequest;
class ZOVASNOcspResponse;
class ZOVASNx509Certificate;
class ZOVASNx509Extension;
class ZOVASNx509Extensions;
class ZOVKRYAlgorithmFactory;
class ZOVValidator;

/// Follows the OCSP fields of the validator's settings, and records failures there. It keeps no state of its own:
///
///     ZOVOCSPManager{&validator, factory}.validateNotRevoked(certificate, issuer, nullptr, nullptr)
class ZOV_API ZOVOCSPManager {
public:
    /// Asks the cache, then the configured responder and those that the certificate names, in the order that the
    /// settings choose; the second road is taken only if the first gives ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED.
    /// The result is that code or a verdict of ZOVASNOcspResponse::validateNotRevoked.
    ///
    /// Settings without an OCSP client give ZOVVAL_ERR_OCSP_NO_CLIENT if they configure either road. With neither a
    /// client nor a road the result is 0 although nothing was checked.
    ///
    /// `response`, unless null, receives the last response that was checked or, from the cache, a SingleResponse.
    /// `extensions`, unless null, replace those of an unsigned request, its nonce included.
    /// An authorityInfoAccess extension that does not decode throws ZOVASNException.
    int validateNotRevoked(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer, ZOVBuffer* response,
                           const ZOVASNx509Extensions* extensions);
    /// Asks only the responders that the certificate names, with an unsigned request, until one says good or revoked.
    int ocspCheckAIA(const ZOVASNx509Certificate& cert, const ZOVASNx509Certificate& issuer, ZOVBuffer* response,
                     const ZOVASNx509Extensions* extensions);

    /// True if the cache says good or revoked. Without a cache, or for a request with a nonce, `status` is left alone.
    bool haveCachedResponse(ZOVASNOcspRequest& request, int& status, ZOVBuffer* response);
    /// Caches a response, which the caller has checked, unless it carries a nonce.
    void storeResponse(ZOVASNOcspRequest& request, ZOVASNOcspResponse& ocspResponse, int maxAge);
    /// Copy the message's nonce extension into `ext` and give its address, or give null.
    ZOVASNx509Extension* getOcspNonceExtension(ZOVASNOcspRequest& request, ZOVASNx509Extension& ext);
    ZOVASNx509Extension* getOcspNonceExtension(ZOVASNOcspResponse& ocspResponse, ZOVASNx509Extension& ext);
    /// The seconds of max-age in the Cache-Control header of a whole HTTP reply; 0 if there are none.
    int getMaxAge(const ZOVBuffer& rawReply) const;

    /// Neither is owned, and both must outlive the manager. A null factory means the process default.
    const ZOVValidator* validator = nullptr;
    const ZOVKRYAlgorithmFactory* algorithmFactory = nullptr;

private:
    class Inquiry;
};
