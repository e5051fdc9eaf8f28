// Answers an OCSP request, as it came and with its questions turned to a known CA. Every answer must be readable.
// Seeds: x509/ocsp/*req*.der

#include "der_mutator.h"
#include "support/ocsp_messages.h"
#include "support/scripted_validator.h"

using namespace zovtest;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const Identity ca = makeCa();
    static const auto trusted = sourceHolding({&ca});
    static const auto algorithm = algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    ScriptedValidator validator;
    validator.settings.getTrustPointList()->insert(trusted.get());
    ZOVASNOcspResponse response;
    const auto answer = [&](zov::Bytes request) {
        try {
            if (response.generate(ZOVBuffer(request), *ca.certificate, ca.privateKey, *algorithm, *ca.certificate,
                                  *algorithm, &validator, nullptr, std::vector{0, 1, 127, 128}) != 0) {
                return;
            }
        } catch (const ZOVASNException&) {
            return;  // A part of the request that can be read but not written.
        }
        if (ZOVASNOcspResponse again; readInto(again, derOf(response)) != 0) std::abort();
    };
    answer({data, size});

    const auto request = exercise<ZOVASNOcspRequest>({data, size});
    if (!request) return 0;
    const auto known = requestAbout(ca, ca);
    const ZOVASNOcspRequestCertID& id = known->tbsRequest.requestList[0]->reqCert;
    for (ZOVASNOcspRequestItem& item : request->tbsRequest.requestList) {
        item.reqCert.issuerNameHash.set_value(id.issuerNameHash.bytes());
        item.reqCert.issuerKeyHash.set_value(id.issuerKeyHash.bytes());
    }
    if (ZOVASNBuffer der; request->write(der) == 0) answer(der.bytes());
    return 0;
}
