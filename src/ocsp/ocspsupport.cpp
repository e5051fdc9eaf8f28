// CertIDs and times as all of OCSP reads them.

#include "ocsp/ocspsupport.h"

#include "asn1/elements.h"
#include "x509/calendar.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/crypto/zovkryutility.h>
#include <zov/runtime/zovdiagnostics.h>

#include <cstdlib>

namespace zov {
namespace {

constexpr char kSource[] = "src/zovocsp";

ZOVBuffer digest(const ZOVASNCBuffer& data, ZOVASNOID::Type hash, const ZOVKRYAlgorithmFactory* factory) {
    if (!isCertIdHash(hash)) ZOV_THROW(ZOVASNException, ASN_INVALID_VALUE);
    return hash == ZOVASNOID::SHA1DigestAlgorithm ? ZOVKRYUtility::digestData_SHA1(data, factory)
                                                  : ZOVKRYUtility::digestData_MD5(data, factory);
}

bool notMatching() {
    ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "OCSP Response not matching request");
    return false;
}

/// Whether an answer is about the certificate that was asked about. A difference is traced.
bool isSameCertId(const ZOVASNOcspRequestCertID& asked, const ZOVASNOcspRequestCertID& answered,
                  bool keyHashMayDiffer) {
    if (ZOVASNObject::compare(asked.serialNumber, answered.serialNumber) != 0 ||
        ZOVASNObject::compare(asked.issuerNameHash, answered.issuerNameHash) != 0) {
        return notMatching();
    }
    if (ZOVASNObject::compare(asked.issuerKeyHash, answered.issuerKeyHash) != 0) {
        ZOV_TRACE_MESSAGE(ZOVTrace::VAL, "Warning OCSP Response certID.issuerKeyHash not matching request");
        if (!keyHashMayDiffer) return false;
    }
    // Not the parameters: responders write NULL and nothing as they please.
    return ZOVASNObjectID::compare(asked.hashAlgorithm.algorithm, answered.hashAlgorithm.algorithm) == 0 ||
           notMatching();
}

/// Whether there is a nextUpdate that lies before `now`, or that names no instant.
bool isStale(const ZOVASNOcspSingleResponse& single, long now) {
    // The tag, not the time in it: an empty tag decodes, and must not make an answer last for ever.
    if (!single.nextUpdate.is_present()) return false;
    const std::optional<long> nextUpdate = instantOf(single.nextUpdate.value);
    return !nextUpdate || *nextUpdate < now;
}

/// How much a single response weighs against others about the same certificate. "Good" (RFC 6960, 2.2) holds only
/// when nothing beside it says otherwise: revoked outweighs everything, and unknown outweighs good.
int weightOf(const ZOVASNOcspSingleResponse& single) {
    switch (single.certStatus.selected()) {
        case ZOVASNOcspCertStatusDetail::kGood: return 0;
        case ZOVASNOcspCertStatusDetail::kRevoked: return 2;
        default: return 1;
    }
}

}  // namespace

bool hasBasicResponse(const ZOVASNOcspResponse& response) {
    const ZOVASNOcspResponseBytes& bytes = response.responseBytes.value;
    return bytes.is_present() && bytes.responseType.is_equal(ZOVASNOID::VALUE_PKIX_AD_OCSP_basic);
}

int decodeBasicResponse(const ZOVASNOcspResponse& response, ZOVASNOcspBasicResponse& basic) {
    const ZOVASNOctetString& octets = response.responseBytes.value.response;
    return octets.is_present() ? decodeInto(basic, octets.bytes()) : ASN_VALUE_NOT_SET;
}

bool isCertIdHash(ZOVASNOID::Type hash) {
    return hash == ZOVASNOID::SHA1DigestAlgorithm || hash == ZOVASNOID::MD5DigestAlgorithm;
}

ZOVBuffer hashOfName(const ZOVASNx500Name& name, ZOVASNOID::Type hash, const ZOVKRYAlgorithmFactory* factory) {
    return digest(ZOVASNUtility::getDEREncoding(name).get(), hash, factory);
}

ZOVBuffer hashOfKey(const ZOVASNx509Certificate& holder, ZOVASNOID::Type hash, const ZOVKRYAlgorithmFactory* factory) {
    ZOVASNCBuffer bits;
    ZOV_CHECK_ASN(holder.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey.get_value(bits));
    return digest(bits, hash, factory);
}

std::optional<long> instantOf(const ZOVASNGeneralizedTime& time) {
    constexpr int kWidestOffsetHours = 14;  // ZOVASNGeneralizedTime::kLocalTime lies beyond it.
    ZOVASNUTCDateTime t{};
    int offsetHours = 0;
    int offsetMinutes = 0;
    if (time.get_value(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond, offsetHours, offsetMinutes) !=
        0) {
        return std::nullopt;
    }
    if (t.day < 1 || t.day > daysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 60 ||
        std::abs(offsetHours) > kWidestOffsetHours || std::abs(offsetMinutes) > 59) {
        return std::nullopt;
    }
    return secondsFromCivil(t.year, t.month, t.day, long{t.hour} - offsetHours, long{t.minute} - offsetMinutes,
                            t.second);
}

OcspAnswer findAnswer(const ZOVASNOcspRequestCertID& asked, ZOVASNOcspBasicResponse& basic, bool keyHashMayDiffer) {
    const long now = std::time(nullptr);
    OcspAnswer fresh, stale{nullptr, true};
    for (ZOVASNOcspSingleResponse& single : basic.tbsResponseData.responses) {
        if (!isSameCertId(asked, single.certID, keyHashMayDiffer)) continue;
        OcspAnswer& answer = isStale(single, now) ? stale : fresh;
        if (!answer.single || weightOf(single) > weightOf(*answer.single)) answer.single = &single;
    }
    return fresh.single ? fresh : stale;
}

}  // namespace zov
