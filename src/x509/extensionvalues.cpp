// The schemas of the extensions about keys, their use and constraints.

#include <zov/x509/extensionvalues.h>

#include "x509/x509support.h"

namespace {

constexpr unsigned int kKeyUsageBits = 9;

}  // namespace

ZOVASNXAuthorityKeyID::ZOVASNXAuthorityKeyID(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(optional(keyIdentifier), optional(authorityCertIssuer), optional(authorityCertSerialNumber));
}
ZOVASNXAuthorityKeyID::~ZOVASNXAuthorityKeyID() = default;

ZOVASNAccessDescription::ZOVASNAccessDescription(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(accessMethod, accessLocation);
}
ZOVASNAccessDescription::~ZOVASNAccessDescription() = default;

ZOVASNGeneralSubtree::ZOVASNGeneralSubtree(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    minimum.value.set_default_value(0);
    register_children(base, minimum, optional(maximum));
}
ZOVASNGeneralSubtree::~ZOVASNGeneralSubtree() = default;

ZOVASNXNameConstraints::ZOVASNXNameConstraints(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(optional(permittedSubtrees), optional(excludedSubtrees));
}
ZOVASNXNameConstraints::~ZOVASNXNameConstraints() = default;

ZOVASNXBasicConstraints::ZOVASNXBasicConstraints(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(with_default(cA, false), optional(pathLenConstraint));
}
ZOVASNXBasicConstraints::~ZOVASNXBasicConstraints() = default;

ZOVASNXPrivateKeyUsagePeriod::ZOVASNXPrivateKeyUsagePeriod(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_children(optional(notBefore), optional(notAfter));
}
ZOVASNXPrivateKeyUsagePeriod::~ZOVASNXPrivateKeyUsagePeriod() = default;

ZOVASNXKeyUsage::ZOVASNXKeyUsage(ZOVASNSecurityType security) : ZOVASNNamedBits(security) {}
ZOVASNXKeyUsage::~ZOVASNXKeyUsage() = default;
int ZOVASNXKeyUsage::set_value(long mask) { return zov::setBitMask(*this, kKeyUsageBits, mask); }
int ZOVASNXKeyUsage::get_value(long& mask) const { return zov::getBitMask(*this, kKeyUsageBits, mask); }
