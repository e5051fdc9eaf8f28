// Requests for a certificate. These types carry a signature; they do not check it.
#pragma once

#include <zov/asn1/asnstrng.h>
#include <zov/pkcs/attribute.h>
#include <zov/x500/asnnames.h>
#include <zov/x509/algorithmid.h>

/// CertificationRequestInfo (RFC 2986, 4.1).
class ZOV_API ZOVASNCertificationRequestInfo : public ZOVASNSequence {
public:
    explicit ZOVASNCertificationRequestInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertificationRequestInfo() override;

    ZOVASNInteger version;
    ZOVASNx500Name subject;
    ZOVASNSubjectPublicKeyInfo subjectPKInfo;
    ZOVASNImplicit<ZOVASNAttributes, 2, 0u> attributes;  ///< Required, though it may be empty.
};

/// CertificationRequest (RFC 2986, 4.2).
class ZOV_API ZOVASNCertificationRequest : public ZOVASNSequence {
public:
    explicit ZOVASNCertificationRequest(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNCertificationRequest() override;

    ZOVASNCertificationRequestInfo certificationRequestInfo;
    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signature;
};

/// What a signed public key and challenge signs.
class ZOV_API ZOVASNPublicKeyAndChallenge : public ZOVASNSequence {
public:
    explicit ZOVASNPublicKeyAndChallenge(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPublicKeyAndChallenge() override;

    ZOVASNSubjectPublicKeyInfo spki;
    ZOVASNIA5String challenge;
};

/// The request that web browsers made for a new key, known as SPKAC.
class ZOV_API ZOVASNSignedPublicKeyAndChallenge : public ZOVASNSequence {
public:
    explicit ZOVASNSignedPublicKeyAndChallenge(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNSignedPublicKeyAndChallenge() override;

    ZOVASNPublicKeyAndChallenge publicKeyAndChallenge;
    ZOVASNAlgorithmID signatureAlgorithm;
    ZOVASNBitString signature;
};
