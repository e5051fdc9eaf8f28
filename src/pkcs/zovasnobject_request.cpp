// The schemas of attributes and certificate requests.

#include <zov/pkcs/pkcs10.h>

ZOVASNAttribute::ZOVASNAttribute(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, type, values);
}
ZOVASNAttribute::~ZOVASNAttribute() = default;

ZOVASNAttributes::ZOVASNAttributes(ZOVASNSecurityType security) : ZOVASNSetOf(security) {}
ZOVASNAttributes::~ZOVASNAttributes() = default;

int ZOVASNAttributes::write(ZOVASNBuffer& out) const {
    return is_optional() && size() == 0 ? 0 : ZOVASNSetOf::write(out);
}

ZOVASNCertificationRequestInfo::ZOVASNCertificationRequestInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, version, subject, subjectPKInfo, attributes);
}
ZOVASNCertificationRequestInfo::~ZOVASNCertificationRequestInfo() = default;

ZOVASNCertificationRequest::ZOVASNCertificationRequest(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, certificationRequestInfo, signatureAlgorithm, signature);
}
ZOVASNCertificationRequest::~ZOVASNCertificationRequest() = default;

ZOVASNPublicKeyAndChallenge::ZOVASNPublicKeyAndChallenge(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, spki, challenge);
}
ZOVASNPublicKeyAndChallenge::~ZOVASNPublicKeyAndChallenge() = default;

ZOVASNSignedPublicKeyAndChallenge::ZOVASNSignedPublicKeyAndChallenge(ZOVASNSecurityType security)
    : ZOVASNSequence(security) {
    register_members(*this, publicKeyAndChallenge, signatureAlgorithm, signature);
}
ZOVASNSignedPublicKeyAndChallenge::~ZOVASNSignedPublicKeyAndChallenge() = default;
