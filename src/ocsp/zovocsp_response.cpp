// The schema of an OCSP response (RFC 6960, 4.2.1). Its checks and its generation need a validator: see validation/.

#include <zov/ocsp/zovocspresponse.h>

namespace {

// Lays out the parts of an OCSP response and gives readable names to its numbered states. The
// constructors register members in encoding order, and for a choice that order also fixes the
// number that selected() returns. The string getters use that number, or the response status, as
// an index into a table through textAt, which takes the table's size from its type and answers
// with a fallback for an index outside it.
template <std::size_t N>
const char* textAt(const char* const (&texts)[N], long index, const char* otherwise) {
    return index >= 0 && index < static_cast<long>(N) ? texts[index] : otherwise;
}

}  // namespace

ZOVASNOcspRevokedInfo::ZOVASNOcspRevokedInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, revocationTime, optional(revocationReason));
}
ZOVASNOcspRevokedInfo::~ZOVASNOcspRevokedInfo() = default;

ZOVASNOcspCertStatusDetail::ZOVASNOcspCertStatusDetail(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    // getStatusString depends on this order: good is 0, revoked is 1 and unknown is 2.
    register_members(*this, good, revoked, unknown);
}
ZOVASNOcspCertStatusDetail::~ZOVASNOcspCertStatusDetail() = default;

ZOVString ZOVASNOcspCertStatusDetail::getStatusString() const {
    // An index of 1 gives "revoked". With nothing selected the index is negative and gives
    // "unknown value", which keeps an unset choice distinct from a responder's real answer of
    // "unknown".
    return textAt({"good", "revoked", "unknown"}, selected(), "unknown value");
}

ZOVASNOcspSingleResponse::ZOVASNOcspSingleResponse(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // nextUpdate may be absent, and the cache does not keep such a response.
    register_members(*this, certID, certStatus, thisUpdate, optional(nextUpdate), optional(singleExtensions));
}
ZOVASNOcspSingleResponse::~ZOVASNOcspSingleResponse() = default;

ZOVASNOcspSingleResponseList::ZOVASNOcspSingleResponseList(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}
ZOVASNOcspSingleResponseList::~ZOVASNOcspSingleResponseList() = default;

ZOVASNOcspResponderID::ZOVASNOcspResponderID(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    // The order must match the table in getTypeString, where 0 is the name and 1 the key hash.
    register_members(*this, byName, byKey);
}
ZOVASNOcspResponderID::~ZOVASNOcspResponderID() = default;

ZOVString ZOVASNOcspResponderID::getTypeString() const {
    return textAt({"name", "keyHash"}, selected(), "unknown value");
}

ZOVASNOcspBasicTBSResponseData::ZOVASNOcspBasicTBSResponseData(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, responderID, producedAt, responses, optional(responseExtensions));
}
ZOVASNOcspBasicTBSResponseData::~ZOVASNOcspBasicTBSResponseData() = default;

ZOVASNOcspBasicResponse::ZOVASNOcspBasicResponse(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, tbsResponseData, signatureAlgorithm, signature, optional(certs));
}
ZOVASNOcspBasicResponse::~ZOVASNOcspBasicResponse() = default;

ZOVASNOcspResponseBytes::ZOVASNOcspResponseBytes(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, responseType, response);
}
ZOVASNOcspResponseBytes::~ZOVASNOcspResponseBytes() = default;

// A plain NULL, since the extension says all it has to by being there.
ZOVASNOCSPNoCheckExtension::ZOVASNOCSPNoCheckExtension(ZOVASNSecurityType security) : ZOVASNNull(security) {}
ZOVASNOCSPNoCheckExtension::~ZOVASNOCSPNoCheckExtension() = default;

ZOVASNOcspResponse::ZOVASNOcspResponse(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // The bytes are optional because a response that reports an error, such as tryLater, carries
    // none.
    register_members(*this, responseStatus, optional(responseBytes));
}
ZOVASNOcspResponse::~ZOVASNOcspResponse() = default;

ZOVString ZOVASNOcspResponse::getStatusString() const {
    long status = 0;
    if (responseStatus.get_value(status) != 0) return "unknown";
    // The status is the index, so the table needs an entry for 4, which RFC 6960 leaves unused.
    // Without it 5 and 6 would slip down, and 6 would no longer read as "OCSP_unauthorized".
    return textAt({"OCSP_successful", "OCSP_malformedRequest", "OCSP_internalError", "OCSP_tryLater", "OCSP_not_used",
                   "OCSP_sigRequired", "OCSP_unauthorized"},
                  status, "unknown");
}
