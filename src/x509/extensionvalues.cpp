// The schemas of the extensions about keys, their use and constraints.

#include <zov/x509/extensionvalues.h>

#include "x509/x509support.h"

namespace {

// Sets up the schemas of extension values about keys, their use and constraints. Each constructor
// of a structure registers its fields in the order they have in the encoding, marking those that
// may be absent or have a default; key usage is instead a bit string that callers see as a mask.
constexpr unsigned int kKeyUsageBits = 9;

}  // namespace

ZOVASNXAuthorityKeyID::ZOVASNXAuthorityKeyID(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // Each field is optional by itself, so finding an issuer here does not prove that a serial
    // number came with it.
    register_members(*this, optional(keyIdentifier), optional(authorityCertIssuer),
                     optional(authorityCertSerialNumber));
}
ZOVASNXAuthorityKeyID::~ZOVASNXAuthorityKeyID() = default;

ZOVASNAccessDescription::ZOVASNAccessDescription(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, accessMethod, accessLocation);
}
ZOVASNAccessDescription::~ZOVASNAccessDescription() = default;

ZOVASNGeneralSubtree::ZOVASNGeneralSubtree(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // An absent minimum reads as 0. The maximum has no default, so its absence, meaning no upper
    // limit, stays distinct from a maximum of 0.
    minimum.value.set_default_value(0);
    register_members(*this, base, minimum, optional(maximum));
}
ZOVASNGeneralSubtree::~ZOVASNGeneralSubtree() = default;

ZOVASNXNameConstraints::ZOVASNXNameConstraints(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, optional(permittedSubtrees), optional(excludedSubtrees));
}
ZOVASNXNameConstraints::~ZOVASNXNameConstraints() = default;

ZOVASNXBasicConstraints::ZOVASNXBasicConstraints(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // An empty SEQUENCE, 30 00, reads as cA false with no path limit. An absent pathLenConstraint
    // must not be taken for 0, which allows no further intermediate CA below this one.
    register_members(*this, with_default(cA, false), optional(pathLenConstraint));
}
ZOVASNXBasicConstraints::~ZOVASNXBasicConstraints() = default;

ZOVASNXPrivateKeyUsagePeriod::ZOVASNXPrivateKeyUsagePeriod(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, optional(notBefore), optional(notAfter));
}
ZOVASNXPrivateKeyUsagePeriod::~ZOVASNXPrivateKeyUsagePeriod() = default;

ZOVASNXKeyUsage::ZOVASNXKeyUsage(ZOVASNSecurityType security) : ZOVASNNamedBits(security) {}
ZOVASNXKeyUsage::~ZOVASNXKeyUsage() = default;
// Setting and getting share one bit count, so that both cover the same bits of the mask.
int ZOVASNXKeyUsage::set_value(long mask) { return zov::setBitMask(*this, kKeyUsageBits, mask); }
int ZOVASNXKeyUsage::get_value(long& mask) const { return zov::getBitMask(*this, kKeyUsageBits, mask); }
