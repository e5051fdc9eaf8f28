// What a client checks in an OCSP response (RFC 6960, 3.2), apart from who signed it.

#include <zov/ocsp/zovocspresponse.h>

#include "ocsp/ocspsupport.h"
#include "validation/ocspvalidator.h"

#include <zov/runtime/zovutility.h>

namespace {

// Turns a received OCSP response into one verdict for a client: 0 for good,
// ZOVVAL_ERR_REVOKED_CERT for revoked, or a code that says why neither holds. validateNotRevoked
// runs its checks in a fixed order, from the response status through decoding, version, signature
// and nonce to the status of the certificate asked about, and stops at the first failure. The
// nonce is the exception, as its failure counts only if nonceCheckRequired is set. The request
// passed in must be the one that was sent, since the response is held against its nonce and its
// first item.
constexpr char kSource[] = "src/zovocsp";

// The reader refuses every version but v1.
int checkVersion(const ZOVASNOcspVersion& version) {
    ZOVASNOcspVersionType number{};
    return version.get_value(number);
}

void logAbout(const ZOVASNx509Certificate& subject, const ZOVValidator* validator, int error, const char* info) {
    zov::settingsOf(validator).log("ZOVASNOcspResponse", ZOVUtility::getErrorString(error), info, subject);
}

// A stale answer gets a code of its own, neither 0 nor ZOVVAL_ERR_REVOKED_CERT, so ZOVOCSPManager
// does not cache it and goes on to the next responder that the certificate names.
int verdictOf(const zov::OcspAnswer& answer, const ZOVASNx509Certificate& subject, const ZOVValidator* validator) {
    if (!answer.single) return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
    if (answer.stale) ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response is stale but using anyway");
    switch (answer.single->certStatus.selected()) {
        case ZOVASNOcspCertStatusDetail::kGood: return answer.stale ? ZOVVAL_ERR_OCSP_OLDBUTGOOD : 0;
        case ZOVASNOcspCertStatusDetail::kRevoked:
            return answer.stale ? ZOVVAL_ERR_OCSP_OLDBUTREVOKED : ZOVVAL_ERR_REVOKED_CERT;
        default:
            ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED");
            logAbout(subject, validator, 0, "OCSP_RSP_STATUS_UNKNOWN_CHOICE");
            return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
    }
}

}  // namespace

int ZOVASNOcspResponse::get_responseStatus(ZOVASNOcspResponseStatusType& status) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::get_responseStatus");
    long number = 0;
    ZOV_RETURN_IF_ERROR(responseStatus.get_value(number));
    // RFC 6960 numbers the states 0 to 6 and leaves 4 unused, so 4 and 7 both end here. The status
    // is still set, to a failure, so that a caller who looks at it alone does not read success.
    if (number < OCSP_successful || number > OCSP_unauthorized || number == OCSP_not_used) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response Type Invalid");
        status = OCSP_unauthorized;
        return ASN_INVALID_VALUE;
    }
    status = static_cast<ZOVASNOcspResponseStatusType>(number);
    if (status != OCSP_successful)
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response Type Indicates: " << getStatusString());
    return 0;
}

int ZOVASNOcspResponse::validateRequestVersion(const ZOVASNOcspRequest& request) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateRequestVersion");
    return checkVersion(request.tbsRequest.version);
}

int ZOVASNOcspResponse::validateBasicResponseVersion(const ZOVASNOcspBasicResponse& basic) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateBasicResponseVersion");
    return checkVersion(basic.tbsResponseData.version);
}

int ZOVASNOcspResponse::validateBasicResponseNonce(const ZOVASNOcspBasicResponse& basic,
                                                   const ZOVASNOcspRequest& request) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateBasicResponseNonce");
    const ZOVASNx509Extension* const extension =
        zov::findExtension(basic.tbsResponseData.responseExtensions.value, ZOVASNOID::VALUE_PKIX_AD_OCSP_nonce);
    if (!extension) return ZOVVAL_ERR_OCSP_MISSING_NONCE;
    ZOVASNOctetString echoed;
    ZOV_RETURN_IF_ERROR(zov::readExtensionValue(*extension, echoed));
    // Reached when the response carries a nonce but the request has none to compare it with, which
    // is reported apart from a mismatch.
    if (!request.nonce.is_present()) return ASN_VALUE_NOT_SET;
    if (ZOVASNObject::compare(echoed, request.nonce) == 0) return 0;
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response nonce missmatch");
    return ZOVVAL_ERR_OCSP_BAD_NONCE;
}

int ZOVASNOcspResponse::validateNotRevoked(const ZOVASNOcspRequest& request, const ZOVASNx509Certificate& subject,
                                           const ZOVASNx509Certificate& issuer, const ZOVValidator* validator,
                                           const ZOVKRYAlgorithmFactory* factory) const {
    ZOV_TRACE_SCOPE(ZOVTrace::VAL, "ZOVASNOcspResponse::validateNotRevoked");
    ZOVASNOcspResponseStatusType status = OCSP_unauthorized;
    if (const int error = get_responseStatus(status)) {
        logAbout(subject, validator, error, "UNKNOWNRESPONSE");
        return ZOVVAL_ERR_OCSP_UNKNOWNRESPONSE;
    }
    // A responder's own error, such as tryLater, says nothing about the certificate, so the
    // outcome stays open.
    if (status != OCSP_successful) return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
    if (!responseBytes.value.is_present()) return ASN_INVALID_VALUE;
    if (!zov::hasBasicResponse(*this)) return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;

    // Decoding also refuses a producedAt that is no time.
    ZOVASNOcspBasicResponse basic;
    ZOV_RETURN_IF_ERROR(zov::decodeBasicResponse(*this, basic));
    ZOV_RETURN_IF_ERROR(validateBasicResponseVersion(basic));
    // Comes before the nonce and the certificate status are looked at, so that neither decides
    // anything in a response whose signature fails.
    ZOV_RETURN_IF_ERROR(validateBasicResponseSignature(basic, subject, issuer, validator, factory));
    // Without nonceCheckRequired, a missing or different nonce does not stop the response from
    // counting.
    if (const int error = validateBasicResponseNonce(basic, request); error != 0 && nonceCheckRequired) return error;

    // Only the first item is judged: a request for two certificates would get the verdict of the
    // first.
    const ZOVASNOcspRequestItem* const asked = request.tbsRequest.requestList[0];
    if (!asked) return ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
    return verdictOf(zov::findAnswer(asked->reqCert, basic, keyHashMismatchAllowed), subject, validator);
}
