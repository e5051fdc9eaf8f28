// OCSP responses put together from raw DER, so that a test can say anything in anyone's name.
#pragma once

#include "support/pki.h"

#include <zov/crypto/zovkryutility.h>
#include <zov/ocsp/zovocspresponse.h>

#include <ctime>

namespace zovtest {

/// The three forms of CertStatus.
inline const std::string kOcspGood = tlv(0x80, "");
inline const std::string kOcspRevoked = tlv(0xA1, tlv(0x18, "20200101000000Z"));
inline const std::string kOcspUnknown = tlv(0x82, "");

/// The text of a GeneralizedTime this many seconds from now.
inline std::string timeIn(long seconds, std::string_view ending = "Z") {
    const std::time_t then = std::time(nullptr) + seconds;
    std::tm fields{};
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", gmtime_r(&then, &fields));
    return text + std::string(ending);
}

inline std::unique_ptr<ZOVASNAlgorithmID> algorithmId(zov::Arcs arcs) {
    auto id = std::make_unique<ZOVASNAlgorithmID>();
    id->algorithm.set_value(arcs);
    return id;
}

/// Adds the question about `subject` to a request.
inline void addQuestion(ZOVASNOcspRequest& request, const Identity& subject, const Identity& issuer,
                        zov::Arcs hash = ZOVASNOID::VALUE_SHA1DigestAlgorithm) {
    request.generateSingleUnsignedRequest(*subject.certificate, *issuer.certificate, *algorithmId(hash), nullptr,
                                          nullptr);
}

inline std::unique_ptr<ZOVASNOcspRequest> requestAbout(const Identity& subject, const Identity& issuer) {
    auto request = std::make_unique<ZOVASNOcspRequest>();
    addQuestion(*request, subject, issuer);
    return request;
}

/// A SingleResponse. An empty `nextUpdate` is left out.
inline std::string singleResponse(const Identity& subject, const Identity& issuer, const std::string& status,
                                  const std::string& nextUpdate = timeIn(3600)) {
    return tlv(0x30, derOf(requestAbout(subject, issuer)->tbsRequest.requestList[0]->reqCert) + status +
                         tlv(0x18, timeIn(-60)) + (nextUpdate.empty() ? "" : tlv(0xA0, tlv(0x18, nextUpdate))));
}

/// The extensions of a delegated responder, and of one that need not be checked for revocation.
inline std::string ocspSigningUsage() {
    return extensionDer(ZOVASNOID::VALUE_ExtendedKeyUsage, tlv(0x30, fromHex("0608 2b06010505070309")));
}
inline std::string ocspNoCheck() { return extensionDer(ZOVASNOID::VALUE_PKIX_AD_OCSP_nocheck, tlv(0x05, "")); }

/// An authorityInfoAccess extension that names these responders.
inline std::string ocspResponders(const std::vector<std::string>& urls) {
    std::string accesses;
    for (const std::string& url : urls) accesses += tlv(0x30, fromHex("0608 2b06010505073001") + tlv(0x86, url));
    return extensionDer(ZOVASNOID::VALUE_AuthorityInfoAccess, tlv(0x30, accesses));
}

struct OcspOptions {
    std::string certs = {};       ///< The joined DER of the certificates to include.
    std::string extensions = {};  ///< Joined results of extensionDer.
    std::string version = {};     ///< The whole element.
    bool byKey = false;
};

/// A successful OCSPResponse around `data`, the DER of a ResponseData. `signer` has a P-256 key.
inline std::string signedOcspResponse(const Identity& signer, const std::string& data, const std::string& certs = "") {
    const auto algorithm = algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    ZOVASNBitString signature;
    ZOVKRYUtility::signData(signer.privateKey, *algorithm, viewOf(data), signature, nullptr);
    const std::string basic =
        tlv(0x30, data + derOf(*algorithm) + derOf(signature) + (certs.empty() ? "" : tlv(0xA0, tlv(0x30, certs))));
    return tlv(0x30, fromHex("0a0100") + tlv(0xA0, tlv(0x30, fromHex("0609 2b0601050507300101") + tlv(0x04, basic))));
}

/// A successful OCSPResponse with these joined single responses.
inline std::string ocspResponse(const Identity& signer, const std::string& singles, const OcspOptions& options = {}) {
    const ZOVASNCBuffer key(signer.tbs().subjectPublicKeyInfo.subjectPublicKey.bytes());
    const std::string responder = options.byKey
                                      ? tlv(0xA2, tlv(0x04, bytesOf(ZOVKRYUtility::digestData_SHA1(key, nullptr))))
                                      : tlv(0xA1, derOf(signer.tbs().subject));
    const std::string extensions = options.extensions.empty() ? "" : tlv(0xA1, tlv(0x30, options.extensions));
    return signedOcspResponse(
        signer, tlv(0x30, options.version + responder + tlv(0x18, timeIn(0)) + tlv(0x30, singles) + extensions),
        options.certs);
}

inline std::unique_ptr<ZOVASNOcspResponse> decodedResponse(const std::string& der) {
    auto response = std::make_unique<ZOVASNOcspResponse>();
    ZOVASNUtility::setDEREncoding(viewOf(der), *response);
    return response;
}

}  // namespace zovtest
