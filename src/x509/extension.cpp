// Extensions and their lists.

#include <zov/x509/extension.h>

#include "asn1/elements.h"

#include <zov/x509/distributionpoint.h>

#include <ostream>

// Defines extensions and their lists, and prints them for diagnosis. A list's dump calls each
// child's dump, which opens the value of an issuing distribution point and shows that of other
// extensions as the octet string it is.
ZOVASNx509Extension::ZOVASNx509Extension(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, extnID, optional(with_default(critical, false)), extnValue);
}
ZOVASNx509Extension::~ZOVASNx509Extension() = default;

std::ostream& ZOVASNx509Extension::dump(std::ostream& out) const {
    // Starts as false so that a flag that cannot be read prints as not critical.
    bool isCritical = false;
    critical.get_value(isCritical);
    extnID.dump(out << "{ " << (isCritical ? "critical" : "") << " extnID: ");
    if (extnID.is_equal(ZOVASNOID::VALUE_IssuingDistributionPoint)) {
        // A value that does not decode shows as one without fields.
        ZOVASNXIssuingDistributionPoint point;
        zov::decodeInto(point, extnValue.bytes());
        point.dump(out);
    } else {
        extnValue.dump(out << ", extnValue: ");
    }
    return out << " }";
}

ZOVASNx509Extensions::ZOVASNx509Extensions(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}
ZOVASNx509Extensions::~ZOVASNx509Extensions() = default;

std::ostream& ZOVASNx509Extensions::dump(std::ostream& out) const {
    out << "{ ";
    // The first child goes ahead of the loop so that commas fall between children: three give two
    // commas, and an empty list just the braces. A line end follows each child but the first.
    if (size() > 0) get_child(0)->dump(out);
    for (unsigned int i = 1; i < size(); ++i) get_child(i)->dump(out << ", ") << std::endl;
    return out << " }";
}

ZOVASNx509ExtensionReq::ZOVASNx509ExtensionReq(ZOVASNSecurityType security) : ZOVASNSetOf(security) {}
ZOVASNx509ExtensionReq::~ZOVASNx509ExtensionReq() = default;
