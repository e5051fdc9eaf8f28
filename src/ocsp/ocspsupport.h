// What the builders, the checks, the responder and the cache of OCSP have in common.
#pragma once

#include "issuance/extensions.h"

#include <zov/ocsp/zovocspresponse.h>

#include <optional>

namespace zov {

/// Whether the response carries a BasicOCSPResponse, and the status of decoding what it carries as one.
bool hasBasicResponse(const ZOVASNOcspResponse& response);
int decodeBasicResponse(const ZOVASNOcspResponse& response, ZOVASNOcspBasicResponse& basic);

/// The hashes of a CertID (RFC 6960, 4.1.1). The others throw ASN_INVALID_VALUE for a hash that the first refuses.
bool isCertIdHash(ZOVASNOID::Type hash);
ZOVBuffer hashOfName(const ZOVASNx500Name& name, ZOVASNOID::Type hash, const ZOVKRYAlgorithmFactory* factory);
ZOVBuffer hashOfKey(const ZOVASNx509Certificate& holder, ZOVASNOID::Type hash, const ZOVKRYAlgorithmFactory* factory);

/// Whole seconds since 1970; none for a time without a zone, or one that is not in the calendar.
std::optional<long> instantOf(const ZOVASNGeneralizedTime& time);

/// The single response that decides about a certificate.
struct OcspAnswer {
    ZOVASNOcspSingleResponse* single = nullptr;
    bool stale = false;
};

/// Among the fresh matches, or else among the stale ones, the first that says revoked, else the first that does not
/// say good, else the first. The checks and the cache both choose by this, so that the cache cannot serve an answer
/// that the checks passed over.
OcspAnswer findAnswer(const ZOVASNOcspRequestCertID& asked, ZOVASNOcspBasicResponse& basic, bool keyHashMayDiffer);

}  // namespace zov
