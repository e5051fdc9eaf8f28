// General names and their order.

#include <zov/x509/generalname.h>

#include <algorithm>

// Defines general names and the order in which they compare. Names of different kinds are ordered
// by the number of the selected alternative, and names of one kind by the rule for that kind: mail
// and DNS names ignore case, directory names use the X.500 comparison, and URIs ignore case in the
// scheme. Callers should rely on the sign of a result, not its size.
ZOVASNOtherName::ZOVASNOtherName(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, typeId, value);
}
ZOVASNOtherName::~ZOVASNOtherName() = default;

ZOVASNEDIPartyName::ZOVASNEDIPartyName(ZOVASNSecurityType security) : ZOVASNSequence(security) {
    register_members(*this, optional(nameAssigner), partyName);
}
ZOVASNEDIPartyName::~ZOVASNEDIPartyName() = default;

ZOVASNGeneralName::ZOVASNGeneralName(ZOVASNSecurityType security) : ZOVASNChoice(security) {
    register_alternatives(componentList_, otherName, rfc822Name, dNSName, directoryName, ediPartyName,
                          uniformResourceIdentifier, iPAddress, registeredID);
}
ZOVASNGeneralName::~ZOVASNGeneralName() = default;

int ZOVASNGeneralName::compare(const ZOVASNGeneralName& a, const ZOVASNGeneralName& b) {
    // Past this point both names have the same alternative selected, so the switch can read the
    // same member of each.
    if (a.selected() != b.selected()) return a.selected() - b.selected();
    switch (a.selected()) {
        case GENERALNAME_othername: return ZOVASNObject::compare(a.otherName.value, b.otherName.value);
        case GENERALNAME_rfc822name:
            return ZOVASNIA5String::compareCaseInsensitive(a.rfc822Name.value, b.rfc822Name.value);
        case GENERALNAME_dnsname: return ZOVASNIA5String::compareCaseInsensitive(a.dNSName.value, b.dNSName.value);
        case GENERALNAME_directoryname: return ZOVASNx500Name::compare(a.directoryName.value, b.directoryName.value);
        case GENERALNAME_edipartyname: return ZOVASNObject::compare(a.ediPartyName.value, b.ediPartyName.value);
        case GENERALNAME_uri: return compareURI(a.uniformResourceIdentifier.value, b.uniformResourceIdentifier.value);
        case GENERALNAME_ipaddress: return ZOVASNObject::compare(a.iPAddress.value, b.iPAddress.value);
        case GENERALNAME_registeredid: return ZOVASNObjectID::compare(a.registeredID.value, b.registeredID.value);
        default: return ZOVASNObject::compare(a, b);
    }
}

int ZOVASNGeneralName::compare(const ZOVASNGeneralName& a, const ZOVASNx500Name& name) {
    // Orders as if the X.500 name were itself a directoryName; the difference cannot be 0 here, so
    // another kind never compares equal.
    if (a.selected() != GENERALNAME_directoryname) return a.selected() - GENERALNAME_directoryname;
    return ZOVASNx500Name::compare(a.directoryName.value, name);
}

int ZOVASNGeneralName::compareURI(const ZOVASNIA5String& a, const ZOVASNIA5String& b) {
    ZOVASNBuffer textA;
    ZOVASNBuffer textB;
    // If either text cannot be read, both are compared as plain ASN.1 objects instead.
    if (a.get_value_IA5(textA) != 0 || b.get_value_IA5(textB) != 0) return ZOVASNObject::compare(a, b);
    const std::string_view x = zov::asText(textA.bytes());
    const std::string_view y = zov::asText(textB.bytes());

    // The scheme ends at the earlier colon or at the end of the shorter text, which keeps the loop
    // in range. For "http:" and "https:" that is 4: the first four letters agree, then ":" sorts
    // before "s" and the result is -1. Without a colon, the whole of the shorter text is compared
    // without regard to case.
    const size_t scheme = std::min({x.size(), y.size(), x.find(':'), y.find(':')});
    for (size_t i = 0; i < scheme; ++i) {
        const int difference = ZOVASNIA5String::toUpper(x[i]) - ZOVASNIA5String::toUpper(y[i]);
        if (difference != 0) return difference;
    }
    return std::clamp(x.substr(scheme).compare(y.substr(scheme)), -1, 1);
}
