// The values of the extensions about keys, their use and constraints. They are shapes only: the rules that RFC 5280
// sets between components are not enforced. Extended key usage is ZOVASNSequenceOf<ZOVASNObjectID>.
#pragma once

#include <zov/asn1/asntime.h>
#include <zov/x509/generalname.h>

/// AuthorityKeyIdentifier (RFC 5280, 4.2.1.1).
class ZOV_API ZOVASNXAuthorityKeyID : public ZOVASNSequence {
public:
    explicit ZOVASNXAuthorityKeyID(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXAuthorityKeyID() override;

    ZOVASNImplicit<ZOVASNOctetString, 2, 0u> keyIdentifier;                          ///< OPTIONAL
    ZOVASNImplicit<ZOVASNSequenceOf<ZOVASNGeneralName>, 2, 1u> authorityCertIssuer;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNInteger, 2, 2u> authorityCertSerialNumber;                  ///< OPTIONAL
};

/// AccessDescription (RFC 5280, 4.2.2.1). The authorityInfoAccess extension is a ZOVASNSequenceOf these.
class ZOV_API ZOVASNAccessDescription : public ZOVASNSequence {
public:
    explicit ZOVASNAccessDescription(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNAccessDescription() override;

    ZOVASNObjectID accessMethod;
    ZOVASNGeneralName accessLocation;
};

/// GeneralSubtree (RFC 5280, 4.2.1.10).
class ZOV_API ZOVASNGeneralSubtree : public ZOVASNSequence {
public:
    explicit ZOVASNGeneralSubtree(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNGeneralSubtree() override;

    ZOVASNGeneralName base;
    ZOVASNImplicit<ZOVASNInteger, 2, 0u> minimum;  ///< DEFAULT 0
    ZOVASNImplicit<ZOVASNInteger, 2, 1u> maximum;  ///< OPTIONAL
};

/// NameConstraints (RFC 5280, 4.2.1.10). One that constrains X.400 addresses does not decode.
class ZOV_API ZOVASNXNameConstraints : public ZOVASNSequence {
public:
    explicit ZOVASNXNameConstraints(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXNameConstraints() override;

    ZOVASNImplicit<ZOVASNSequenceOf<ZOVASNGeneralSubtree>, 2, 0u> permittedSubtrees;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNSequenceOf<ZOVASNGeneralSubtree>, 2, 1u> excludedSubtrees;   ///< OPTIONAL
};

/// BasicConstraints (RFC 5280, 4.2.1.9).
class ZOV_API ZOVASNXBasicConstraints : public ZOVASNSequence {
public:
    explicit ZOVASNXBasicConstraints(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXBasicConstraints() override;

    ZOVASNBoolean cA;                 ///< DEFAULT FALSE
    ZOVASNInteger pathLenConstraint;  ///< OPTIONAL
};

/// PrivateKeyUsagePeriod (RFC 3280, 4.2.1.4).
class ZOV_API ZOVASNXPrivateKeyUsagePeriod : public ZOVASNSequence {
public:
    explicit ZOVASNXPrivateKeyUsagePeriod(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXPrivateKeyUsagePeriod() override;

    ZOVASNImplicit<ZOVASNGeneralizedTime, 2, 0u> notBefore;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNGeneralizedTime, 2, 1u> notAfter;   ///< OPTIONAL
};

/// KeyUsage (RFC 5280, 4.2.1.3). Bit i of a mask is named bit i, from digitalSignature (0) to decipherOnly (8).
class ZOV_API ZOVASNXKeyUsage : public ZOVASNNamedBits {
public:
    explicit ZOVASNXKeyUsage(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXKeyUsage() override;

    using ZOVASNNamedBits::get_value;
    using ZOVASNNamedBits::set_value;
    /// Replaces the value. Higher bits of the mask are ignored.
    virtual int set_value(long mask);
    /// Higher bits of the value are ignored. ASN_VALUE_NOT_SET, with mask 0, when there is no value.
    virtual int get_value(long& mask) const;
};
