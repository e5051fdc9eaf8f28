// The attributes that requests, private keys, signers and bags carry.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asntemplates.h>

/// Attribute (RFC 2986, 4.1).
class ZOV_API ZOVASNAttribute : public ZOVASNSequence {
public:
    explicit ZOVASNAttribute(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNAttribute() override;

    ZOVASNObjectID type;
    ZOVASNAny values;  ///< The whole SET OF values, undecoded.
};

/// SET OF Attribute, kept in the order given.
class ZOV_API ZOVASNAttributes : public ZOVASNSetOf<ZOVASNAttribute> {
public:
    explicit ZOVASNAttributes(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNAttributes() override;

    /// An OPTIONAL set without elements writes nothing. Under an implicit tag it is written all the same.
    int write(ZOVASNBuffer& out) const override;
};
