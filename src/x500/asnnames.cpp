// The structure of a distinguished name, and its syntax options.

#include <zov/x500/asnnames.h>

// AttributeTypeAndValue ::= SEQUENCE { type, value }   (RFC 5280, 4.1.2.4)
ZOVASNAVA::ZOVASNAVA(ZOVASNSecurityType security) : ZOVASNSequence(security) { register_members(*this, type, value); }

ZOVASNAVA::~ZOVASNAVA() = default;

ZOVASNRDN::ZOVASNRDN(ZOVASNSecurityType security) : ZOVASNSetOf(security) {
    // For a single RDN both quote marks are the backslash.
    syntax_.open_quote_mark = syntax_.close_quote_mark = '\\';
    use_element_room(*this, firstAva_);
}

ZOVASNRDN::~ZOVASNRDN() = default;

// Reaches only the elements present at the time of the call.
void ZOVASNRDN::propagate_syntax_options() {
    for (ZOVASNAVA& ava : *this) ava.set_syntax_options(syntax_);
}

// The default options and flags are those of the OSF syntax.
ZOVASNx500Name::ZOVASNx500Name(ZOVASNSecurityType security) : ZOVASNSequenceOf(security) {}

ZOVASNx500Name::~ZOVASNx500Name() = default;

ZOV_ASN_DEFINE_IDENTITY(ZOVASNx500Name)

int ZOVASNx500Name::get_parent(ZOVASNx500Name&) { return 0; }

// Sets the flag alone; the stored RDNs are not rearranged. The result is 0 for either value.
int ZOVASNx500Name::set_rdn_bigendian(bool storedOrder) {
    rdn_bigendian_ = storedOrder;
    return 0;
}

int ZOVASNx500Name::set_leading_rdn_separator(bool leading) {
    leading_rdn_separator_ = leading;
    return 0;
}

int ZOVASNx500Name::set_syntax_OSF() {
    // Both flags must be set here, since the options passed below do not include them. The empty
    // braces bring back the default separators after a switch to another syntax.
    rdn_bigendian_ = leading_rdn_separator_ = true;
    return set_syntax_options({});
}

int ZOVASNx500Name::set_syntax_1779() {
    // The opposite of the OSF flags, with a semicolon between RDNs and a plus sign between the
    // parts of one RDN.
    rdn_bigendian_ = leading_rdn_separator_ = false;
    return set_syntax_options({.rdn_separator = ';', .ava_separator = '+'});
}

// Replaces the options of each RDN, including those set on it individually.
void ZOVASNx500Name::propagate_syntax_options() {
    for (ZOVASNRDN& rdn : *this) rdn.set_syntax_options(syntax_);
}
