// Checks an OCSP response as it came, which must decide nothing, and then with its data signed by the CA.
// Seeds: x509/ocsp/resp-*.der

#include "der_mutator.h"
#include "support/ocsp_messages.h"
#include "support/scripted_validator.h"

#include <zov/ocsp/zovocspcache.h>

using namespace zovtest;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // The identities are static, so they are made on the first input and shared by all later ones.
    static const Identity ca = makeCa(), leaf = makeLeaf(ca);
    static const auto trusted = sourceHolding({&ca});
    const auto response = exercise<ZOVASNOcspResponse>({data, size});
    if (!response) return 0;
    ScriptedValidator validator;
    validator.settings.getTrustPointList()->insert(trusted.get());
    const auto request = requestAbout(leaf, ca);
    const auto check = [&](const ZOVASNOcspResponse& candidate) {
        return candidate.validateNotRevoked(*request, *leaf.certificate, *ca.certificate, &validator, nullptr);
    };
    // A verdict of 0 means not revoked. Both that and revoked are decisions, which a response must
    // not bring about without the CA's signature; any other code is accepted.
    if (const int verdict = check(*response); verdict == 0 || verdict == ZOVVAL_ERR_REVOKED_CERT) std::abort();

    const auto basic = exercise<ZOVASNOcspBasicResponse>(response->responseBytes.value.response.bytes());
    if (!basic) return 0;
    // Every answer is made to concern the requested certificate, since one about another
    // certificate would not settle this request. This must come before the data is encoded and
    // signed.
    for (ZOVASNOcspSingleResponse& single : basic->tbsResponseData.responses) {
        ZOVASNUtility::asncpy(single.certID, request->tbsRequest.requestList[0]->reqCert);
    }
    ZOVASNBuffer der;
    if (basic->tbsResponseData.write(der) != 0) return 0;
    const auto genuine = decodedResponse(signedOcspResponse(ca, bytesOf(der)));
    const int verdict = check(*genuine);
    // Only the two deciding verdicts go on to the cache check.
    if (verdict != 0 && verdict != ZOVVAL_ERR_REVOKED_CERT) return 0;

    // The cache may forget a verdict, but never changes one.
    ZOVOcspCache cache(32);
    cache.cacheResponse(*request, *genuine, 0);
    const int cached = cache.getResponseStatus(*request, nullptr);
    // After a verdict of 0, the cache may report 0 or undetermined, but revoked aborts.
    if (cached != verdict && cached != ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED) std::abort();
    return 0;
}
