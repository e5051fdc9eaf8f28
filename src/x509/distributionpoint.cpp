// The schemas of distribution points and revocation reasons.

#include <zov/x509/distributionpoint.h>

#include "asn1/elements.h"
#include "x509/x509support.h"

#include <ostream>

namespace {

// Sets up the schemas by which distribution points and revocation reasons are read and written.
// Each constructor of a structure registers its members with the base class, so their order and
// their optional marks there decide which encodings fit. Reason flags and reason codes are set as
// plain numbers and report failure by status.
constexpr unsigned int kReasonBits = 7;
constexpr long kLastReasonCode = 8;

}  // namespace

ZOVASNReasonFlags::ZOVASNReasonFlags(ZOVASNSecurityType security) : ZOVASNNamedBits(security) {}
ZOVASNReasonFlags::~ZOVASNReasonFlags() = default;
int ZOVASNReasonFlags::set_value(long mask) { return zov::setBitMask(*this, kReasonBits, mask); }
int ZOVASNReasonFlags::get_value(long& mask) const { return zov::getBitMask(*this, kReasonBits, mask); }

ZOVASNXCRLReason::ZOVASNXCRLReason(ZOVASNSecurityType security) : ZOVASNInteger(security) {
    // The content is that of an INTEGER, but it goes under the ENUMERATED tag, so the type that
    // the base set up is replaced.
    init_type(zov::tagOf(zov::kEnumeratedIdentifier));
}
ZOVASNXCRLReason::~ZOVASNXCRLReason() = default;

int ZOVASNXCRLReason::set_value(long code) {
    // The range is checked before the base is called, so a refused code such as -1 leaves the
    // value held until then.
    if (code < 0 || code > kLastReasonCode) return ASN_INVALID_VALUE;
    return ZOVASNInteger::set_value(code);
}

ZOVASNDistributionPointName::ZOVASNDistributionPointName(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_members(*this, fullName, nameRelativeToCRLIssuer);
}
ZOVASNDistributionPointName::~ZOVASNDistributionPointName() = default;

ZOVASNDistributionPoint::ZOVASNDistributionPoint(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    // A point with none of the three still fits this schema, so a reader must check that a field
    // is present before relying on it.
    register_members(*this, optional(distributionPoint), optional(reasons), optional(cRLIssuer));
}
ZOVASNDistributionPoint::~ZOVASNDistributionPoint() = default;

ZOVASNXIssuingDistributionPoint::ZOVASNXIssuingDistributionPoint(ZOVASNSecurityType security)
    : ZOVASNSequence(security) {
    // An absent flag has to read as false, and DER leaves out a field that equals its default.
    onlyContainsUserCerts.value.set_default_value(false);
    onlyContainsCACerts.value.set_default_value(false);
    indirectCRL.value.set_default_value(false);
    register_members(*this, optional(distributionPoint), onlyContainsUserCerts, onlyContainsCACerts,
                     optional(onlySomeReasons), indirectCRL);
}
ZOVASNXIssuingDistributionPoint::~ZOVASNXIssuingDistributionPoint() = default;

std::ostream& ZOVASNXIssuingDistributionPoint::dump(std::ostream& out) const {
    // Values are dumped without asking whether they are present, so absent fields keep their
    // labels in the output.
    distributionPoint.value.dump(out << "{ distributionPoint: ");
    onlyContainsUserCerts.value.dump(out << ", onlyContainsUserCerts: ");
    onlyContainsCACerts.value.dump(out << ", onlyContainsCACerts: ");
    onlySomeReasons.value.dump(out << ", onlySomeReasons: ");
    indirectCRL.value.dump(out << ", indirectCRL: ");
    return out << " }";
}
