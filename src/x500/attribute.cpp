// Attribute keywords, and attribute values as directory strings.

#include "x500/attribute.h"

#include "asn1/elements.h"
#include "x500/nametext.h"

#include <zov/asn1/asncodeset.h>
#include <zov/asn1/asnoidregistry.h>
#include <zov/runtime/zovdiagnostics.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zov {
namespace {

constexpr char kSource[] = "asnnames";

struct AttributeKeyword {
    std::string_view keyword;
    Arcs arcs;
};

// Of two keywords for one type, the first is printed.
constexpr AttributeKeyword attributeKeywordTable[] = {
    {"C", ZOVASNOID::VALUE_CountryName},
    {"O", ZOVASNOID::VALUE_OrganizationName},
    {"OU", ZOVASNOID::VALUE_OrganizationUnitName},
    {"CN", ZOVASNOID::VALUE_CommonName},
    {"L", ZOVASNOID::VALUE_LocalityName},
    {"ST", ZOVASNOID::VALUE_StateOrProvinceName},
    {"S", ZOVASNOID::VALUE_StateOrProvinceName},
    {"T", ZOVASNOID::VALUE_Title},
    {"POSTALCODE", ZOVASNOID::VALUE_PostalCode},
    {"MAIL", ZOVASNOID::VALUE_rfc822Mailbox},
    {"EMAIL", ZOVASNOID::VALUE_EmailAddress},
    {"DC", ZOVASNOID::VALUE_DomainComponent},
    {"UID", ZOVASNOID::VALUE_Userid},
    {"DNQ", ZOVASNOID::VALUE_DNQualifier},
    {"GIVENNAME", ZOVASNOID::VALUE_GivenName},
    {"INITIALS", ZOVASNOID::VALUE_Initials},
    {"GENERATION", ZOVASNOID::VALUE_Generation},
    {"STREET", ZOVASNOID::VALUE_Street},
    {"SERIALNUMBER", ZOVASNOID::VALUE_SerialNumber},
};

int parseDottedType(std::string_view text, char separator, ZOVASNObjectID& type) {
    type.empty();
    std::uint64_t arc = 0;
    unsigned int count = 1;
    for (const char c : text) {
        const bool isDigit = c >= '0' && c <= '9';
        if (isDigit) arc = arc * 10 + (c - '0');
        // An arc that wrapped round would name another attribute.
        if (isDigit ? arc > std::numeric_limits<unsigned int>::max() : c != separator) {
            type.empty();
            ZOV_TRACE_MESSAGE(ZOVTrace::ASN, text);
            return ASN_X500_OID_SYNTAX_ERROR;
        }
        if (isDigit) continue;
        type.append_subident(static_cast<unsigned int>(arc));
        arc = 0;
        ++count;
    }
    type.append_subident(static_cast<unsigned int>(arc));
    return count < 3 ? ASN_X500_OID_SYNTAX_ERROR : 0;
}

}  // namespace

std::string_view attributeKeyword(const ZOVASNObjectID& type) {
    const Arcs arcs = type.arcs();
    for (const AttributeKeyword& entry : attributeKeywordTable) {
        if (std::equal(arcs.begin(), arcs.end(), entry.arcs.begin(), entry.arcs.end())) return entry.keyword;
    }
    return {};
}

int parseAttributeType(const ZOVASNCBuffer& text, unsigned char separator, ZOVASNObjectID& type, bool& isKeyword) {
    isKeyword = false;
    if (text.bytes().empty()) return ASN_X500_OID_SYNTAX_ERROR;
    const std::string_view word = asText(NameText(text.bytes()).withoutLeadingSpaces().bytes());
    for (const AttributeKeyword& entry : attributeKeywordTable) {
        if (word != entry.keyword) continue;
        isKeyword = true;
        return type.set_value(entry.arcs);
    }
    return parseDottedType(asText(text.bytes()), static_cast<char>(separator), type);
}

std::optional<Bytes> asciiStringContent(const ZOVASNAny& value) {
    // TeletexString is left out because T.61 lacks or moves some ASCII characters.
    const unsigned int tag = value.get_tag();
    if (tag != kCodesetPrintable && tag != kCodesetUTF8 && tag != kCodesetIA5) return std::nullopt;
    if (value.get_class() != ASN_UNIVERSAL || value.should_generate_constructed()) return std::nullopt;
    // Read without get_value, whose pointer counts as a change of the name: the certificate that holds it would be
    // encoded anew, for nothing, at every comparison.
    const Bytes content = value.bytes();
    if (!value.is_present() || !content.data()) return std::nullopt;
    return content;
}

bool readDirectoryString(const ZOVASNAny& value, ZOVASNDirectoryString& string) { return copyInto(string, value) == 0; }

}  // namespace zov
