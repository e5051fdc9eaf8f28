// Extensions with their values still encoded. The caller picks a value's class by `extnID` and reads `extnValue`
// into it; the classes are in extensionvalues.h, distributionpoint.h and policies.h.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnprimitive.h>
#include <zov/asn1/asntemplates.h>

/// Extension (RFC 5280, 4.1).
class ZOV_API ZOVASNx509Extension : public ZOVASNSequence {
public:
    explicit ZOVASNx509Extension(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNx509Extension() override;

    std::ostream& dump(std::ostream& out) const override;

    ZOVASNObjectID extnID;
    ZOVASNBoolean critical;  ///< DEFAULT FALSE
    ZOVASNOctetString extnValue;
};

/// Extensions (RFC 5280, 4.1). Where the list is OPTIONAL, an empty one counts as absent.
class ZOV_API ZOVASNx509Extensions : public ZOVASNSequenceOf<ZOVASNx509Extension> {
public:
    explicit ZOVASNx509Extensions(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNx509Extensions() override;

    std::ostream& dump(std::ostream& out) const override;
};

/// The values of a request's extensionRequest attribute (RFC 2985, 5.4.2).
class ZOV_API ZOVASNx509ExtensionReq : public ZOVASNSetOf<ZOVASNx509Extensions> {
public:
    explicit ZOVASNx509ExtensionReq(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNx509ExtensionReq() override;
};
