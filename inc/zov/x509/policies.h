// The values of the extensions about certificate policies.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnstrng.h>
#include <zov/asn1/asntemplates.h>

/// DisplayText (RFC 5280, 4.2.1.4), which here may also be a PrintableString. Its length is not limited.
class ZOV_API ZOVASNDisplayText : public ZOVASNCharString {
public:
    explicit ZOVASNDisplayText(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNDisplayText() override;

    bool check_type(unsigned int tag, int tagClass) const override;
    bool check_accepted_codeset(unsigned int codeset) const override;
    bool check_preferred_codeset(unsigned int codeset) const override;
};

/// NoticeReference (RFC 5280, 4.2.1.4).
class ZOV_API ZOVASNNoticeReference : public ZOVASNSequence {
public:
    explicit ZOVASNNoticeReference(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNNoticeReference() override;

    ZOVASNDisplayText organization;
    ZOVASNSequenceOf<ZOVASNInteger> noticeNumbers;
};

/// UserNotice (RFC 5280, 4.2.1.4).
class ZOV_API ZOVASNUserNotice : public ZOVASNSequence {
public:
    explicit ZOVASNUserNotice(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNUserNotice() override;

    ZOVASNNoticeReference noticeRef;  ///< OPTIONAL
    ZOVASNDisplayText explicitText;   ///< OPTIONAL
};

/// A qualifier, selected as 0 or 1 by its shape and not by its identifier. Any other shape does not decode.
class ZOV_API ZOVASNPolicyQualifier : public ZOVASNChoice {
public:
    explicit ZOVASNPolicyQualifier(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPolicyQualifier() override;

    ZOVASNIA5String cPSuri;
    ZOVASNUserNotice userNotice;
};

/// PolicyQualifierInfo (RFC 5280, 4.2.1.4).
class ZOV_API ZOVASNPolicyQualifierInfo : public ZOVASNSequence {
public:
    explicit ZOVASNPolicyQualifierInfo(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPolicyQualifierInfo() override;

    ZOVASNObjectID policyQualifierId;
    ZOVASNPolicyQualifier qualifier;
};

/// PolicyInformation (RFC 5280, 4.2.1.4). The certificatePolicies extension is a ZOVASNSequenceOf these.
class ZOV_API ZOVASNPolicyInformation : public ZOVASNSequence {
public:
    explicit ZOVASNPolicyInformation(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPolicyInformation() override;

    ZOVASNObjectID policyIdentifier;
    ZOVASNSequenceOf<ZOVASNPolicyQualifierInfo> policyQualifiers;  ///< OPTIONAL
};

/// One mapping (RFC 5280, 4.2.1.5). The policyMappings extension is a ZOVASNSequenceOf these.
class ZOV_API ZOVASNPolicyMapping : public ZOVASNSequence {
public:
    explicit ZOVASNPolicyMapping(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNPolicyMapping() override;

    ZOVASNObjectID issuerDomainPolicy;
    ZOVASNObjectID subjectDomainPolicy;
};

/// PolicyConstraints (RFC 5280, 4.2.1.11).
class ZOV_API ZOVASNXPolicyConstraints : public ZOVASNSequence {
public:
    explicit ZOVASNXPolicyConstraints(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXPolicyConstraints() override;

    ZOVASNImplicit<ZOVASNInteger, 2, 0u> requireExplicitPolicy;  ///< OPTIONAL
    ZOVASNImplicit<ZOVASNInteger, 2, 1u> inhibitPolicyMapping;   ///< OPTIONAL
};

/// InhibitAnyPolicy (RFC 5280, 4.2.1.14).
class ZOV_API ZOVASNXinhibitAnyPolicy : public ZOVASNInteger {
public:
    explicit ZOVASNXinhibitAnyPolicy(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNXinhibitAnyPolicy() override;
};
