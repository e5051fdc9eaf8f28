// The values of the extensions about CRLs, in the shapes of RFC 2459.
#pragma once

#include <zov/x509/generalname.h>

/// ReasonFlags (RFC 2459, 4.2.1.14). Bit i of a mask is named bit i, from unused (0) to certificateHold (6).
class ZOV_API ZOVASNReasonFlags : public ZOVASNNamedBits {
public:
    explicit ZOVASNReasonFlags(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNReasonFlags() override;

    using ZOVASNNamedBits::get_value;
    using ZOVASNNamedBits::set_value;
    /// Replaces the value. Higher bits of the mask are ignored.
    virtual int set_value(long mask);
    /// Higher bits of the value are ignored. ASN_VALUE_NOT_SET, with mask 0, when there is no value.
    virtual int get_value(long& mask) const;
};

/// CRLReason (RFC 2459, 5.3.1), an ENUMERATED. Any code decodes.
class ZOV_API ZOVASNXCRLReason : public ZOVASNInteger {
public:
    explicit ZOVASNXCRLReason(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXCRLReason() override;

    using ZOVASNInteger::set_value;
    /// ASN_INVALID_VALUE, changing nothing, for a code outside 0 to 8.
    virtual int set_value(long code);
};

/// DistributionPointName (RFC 2459, 4.2.1.14). The alternatives are selected as 0 and 1.
class ZOV_API ZOVASNDistributionPointName : public ZOVASNChoice {
public:
    explicit ZOVASNDistributionPointName(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDistributionPointName() override;

    ZOVASNImplicit<ZOVASNSequenceOf<ZOVASNGeneralName>, 2, 0u> fullName;
    ZOVASNImplicit<ZOVASNRDN, 2, 1u> nameRelativeToCRLIssuer;
};

/// DistributionPoint (RFC 2459, 4.2.1.14). The cRLDistributionPoints extension is a ZOVASNSequenceOf these.
class ZOV_API ZOVASNDistributionPoint : public ZOVASNSequence {
public:
    explicit ZOVASNDistributionPoint(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDistributionPoint() override;

    ZOVASNExplicit<ZOVASNDistributionPointName, 2, 0u> distributionPoint;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNReasonFlags, 2, 1u> reasons;                      ///< OPTIONAL
    ZOVASNImplicit<ZOVASNSequenceOf<ZOVASNGeneralName>, 2, 2u> cRLIssuer;  ///< OPTIONAL
};

/// IssuingDistributionPoint (RFC 2459, 5.2.5). One with onlyContainsAttributeCerts gives ASN_UNCONSUMED_DATA.
class ZOV_API ZOVASNXIssuingDistributionPoint : public ZOVASNSequence {
public:
    explicit ZOVASNXIssuingDistributionPoint(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXIssuingDistributionPoint() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNExplicit<ZOVASNDistributionPointName, 2, 0u> distributionPoint;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNBoolean, 2, 1u> onlyContainsUserCerts;            ///< DEFAULT FALSE
    ZOVASNImplicit<ZOVASNBoolean, 2, 2u> onlyContainsCACerts;              ///< DEFAULT FALSE
    ZOVASNImplicit<ZOVASNReasonFlags, 2, 3u> onlySomeReasons;              ///< OPTIONAL
    ZOVASNImplicit<ZOVASNBoolean, 2, 4u> indirectCRL;                      ///< DEFAULT FALSE
};
