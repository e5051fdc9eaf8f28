// General names: how X.509 names whatever is not a subject or an issuer.
#pragma once

#include <zov/asn1/asnoid.h>
#include <zov/asn1/asnstrng.h>
#include <zov/asn1/asntemplates.h>
#include <zov/x500/asnnames.h>

/// OtherName (RFC 5280, 4.2.1.6). The value is not interpreted.
class ZOV_API ZOVASNOtherName : public ZOVASNSequence {
public:
    explicit ZOVASNOtherName(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNOtherName() override;

    ZOVASNObjectID typeId;
    ZOVASNExplicit<ZOVASNAny, 2, 0u> value;
};

/// EDIPartyName (RFC 5280, 4.2.1.6).
class ZOV_API ZOVASNEDIPartyName : public ZOVASNSequence {
public:
    explicit ZOVASNEDIPartyName(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNEDIPartyName() override;

    ZOVASNExplicit<ZOVASNDirectoryString, 2, 0u> nameAssigner;  ///< OPTIONAL
    ZOVASNExplicit<ZOVASNDirectoryString, 2, 1u> partyName;
};

/// For select() and selected() of a ZOVASNGeneralName. From the directory name on, these are not the tags.
enum ZOVASNGeneralNameSelection {
    GENERALNAME_othername,
    GENERALNAME_rfc822name,
    GENERALNAME_dnsname,
    GENERALNAME_directoryname,
    GENERALNAME_edipartyname,
    GENERALNAME_uri,
    GENERALNAME_ipaddress,
    GENERALNAME_registeredid
};

/// GeneralName (RFC 5280, 4.2.1.6) without x400Address, which does not decode. Setting a member does not select it.
///
/// GeneralNames is ZOVASNSequenceOf<ZOVASNGeneralName>. Of a comparison's result only the sign counts.
class ZOV_API ZOVASNGeneralName : public ZOVASNChoice {
public:
    explicit ZOVASNGeneralName(ZOVASNSecurityType security = ASN_NORMAL);
    ~ZOVASNGeneralName() override;

    /// Orders by alternative, then by value. Mail addresses and DNS names compare without case.
    static int compare(const ZOVASNGeneralName& a, const ZOVASNGeneralName& b);
    /// 0 when `a` is a directory name that matches `name`.
    static int compare(const ZOVASNGeneralName& a, const ZOVASNx500Name& name);
    /// Ignores case in the scheme only, not in the host.
    static int compareURI(const ZOVASNIA5String& a, const ZOVASNIA5String& b);

    ZOVASNImplicit<ZOVASNOtherName, 2, 0u> otherName;
    ZOVASNImplicit<ZOVASNIA5String, 2, 1u> rfc822Name;
    ZOVASNImplicit<ZOVASNIA5String, 2, 2u> dNSName;
    ZOVASNExplicit<ZOVASNx500Name, 2, 4u> directoryName;
    ZOVASNImplicit<ZOVASNEDIPartyName, 2, 5u> ediPartyName;
    ZOVASNImplicit<ZOVASNIA5String, 2, 6u> uniformResourceIdentifier;
    ZOVASNImplicit<ZOVASNOctetString, 2, 7u> iPAddress;
    ZOVASNImplicit<ZOVASNObjectID, 2, 8u> registeredID;

private:
    ZOVASNObject* componentList_[8];  // The list of the alternatives above, held inline.
};
