// The schemas of the extensions about certificate policies.

#include <zov/x509/policies.h>

// Defines the schemas for certificate policies, their qualifiers, mappings and constraints. Most
// classes only register their members, in the order of the encoding for a SEQUENCE, with
// optional() around those that may be absent. The display text is the exception: it is a single
// string whose tag may be one of several, so it decides by codeset which tags to take when reading
// and which to favour.
ZOVASNDisplayText::ZOVASNDisplayText(ZOVASNSecurityType security) : ZOVASNCharString(security) {}
ZOVASNDisplayText::~ZOVASNDisplayText() = default;

// A codeset is compared with the tag number directly. The qualified call keeps to the list of this
// class, even if a derived class has its own check_accepted_codeset.
bool ZOVASNDisplayText::check_type(unsigned int tag, int tagClass) const {
    return tagClass == get_class() && ZOVASNDisplayText::check_accepted_codeset(tag);
}

bool ZOVASNDisplayText::check_accepted_codeset(unsigned int codeset) const {
    return codeset == zov::kCodesetUTF8 || codeset == zov::kCodesetPrintable || codeset == zov::kCodesetIA5 ||
           codeset == zov::kCodesetVisible || codeset == zov::kCodesetBMP;
}

// Both are in the accepted list as well. A codeset added only here would be preferred and yet
// refused by check_type.
bool ZOVASNDisplayText::check_preferred_codeset(unsigned int codeset) const {
    return codeset == zov::kCodesetPrintable || codeset == zov::kCodesetVisible;
}

ZOVASNNoticeReference::ZOVASNNoticeReference(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, organization, noticeNumbers);
}
ZOVASNNoticeReference::~ZOVASNNoticeReference() = default;

ZOVASNUserNotice::ZOVASNUserNotice(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, optional(noticeRef), optional(explicitText));
}
ZOVASNUserNotice::~ZOVASNUserNotice() = default;

ZOVASNPolicyQualifier::ZOVASNPolicyQualifier(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, cPSuri, userNotice);
}
ZOVASNPolicyQualifier::~ZOVASNPolicyQualifier() = default;

ZOVASNPolicyQualifierInfo::ZOVASNPolicyQualifierInfo(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // The registration does not tie the identifier to the alternative held in qualifier, so code
    // that fills in one must see to the other.
    register_members(*this, policyQualifierId, qualifier);
}
ZOVASNPolicyQualifierInfo::~ZOVASNPolicyQualifierInfo() = default;

ZOVASNPolicyInformation::ZOVASNPolicyInformation(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, policyIdentifier, optional(policyQualifiers));
}
ZOVASNPolicyInformation::~ZOVASNPolicyInformation() = default;

ZOVASNPolicyMapping::ZOVASNPolicyMapping(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // Both are object identifiers, so swapping them would still decode without an error but would
    // reverse the mapping.
    register_members(*this, issuerDomainPolicy, subjectDomainPolicy);
}
ZOVASNPolicyMapping::~ZOVASNPolicyMapping() = default;

ZOVASNXPolicyConstraints::ZOVASNXPolicyConstraints(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // Either may be absent, and their tags tell which one is there.
    register_members(*this, optional(requireExplicitPolicy), optional(inhibitPolicyMapping));
}
ZOVASNXPolicyConstraints::~ZOVASNXPolicyConstraints() = default;

ZOVASNXinhibitAnyPolicy::ZOVASNXinhibitAnyPolicy(ZOVASNSecurityType security) : ZOVASNInteger(security) {}
ZOVASNXinhibitAnyPolicy::~ZOVASNXinhibitAnyPolicy() = default;
