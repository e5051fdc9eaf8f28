// Editing lists of extensions, and their passage through a request's attributes.
#include "support/expect.h"
#include "support/pki.h"
#include "support/trace.h"

using namespace zovtest;

namespace {

constexpr auto& kSkid = ZOVASNOID::VALUE_SubjectKeyIdentifier;
constexpr auto& kAkid = ZOVASNOID::VALUE_AuthorityKeyIdentifier;

// The last arc tells these extensions apart, as numbered(2, "b") gets the identifier 1.2.3.2. The
// value goes in as given and need not be DER, which suits tests that only move extensions about.
std::string numbered(unsigned int arc, std::string_view value, bool critical = false) {
    const unsigned int id[] = {1, 2, 3, arc};
    return extensionDer(id, value, critical);
}

// Takes the extensions without their outer SEQUENCE, so List("") is an empty list. A failed read
// is reported but does not stop the test that builds the list.
struct List : ZOVASNx509Extensions {
    explicit List(const std::string& extensions) { EXPECT_EQ(readInto(*this, tlv(0x30, extensions)), 0); }
};

struct KeyId : ZOVASNOctetString {
    explicit KeyId(std::string_view octets) { set_value(zov::asBytes(octets)); }
};

// Taking a key identifier, or octets to convert, from a tree reads them: the tree keeps its encoding.
TEST(Extensions, OctetsTakenFromATreeLeaveItAsItWas) {
    List holder(numbered(1, "a"));
    const ZOVASNOctetString& held = holder.begin()->extnValue;
    const std::string der = derOf(holder);
    // Without a valid encoding at this point, the same check after the two calls would prove
    // nothing.
    ASSERT_TRUE(holder.is_encoding_valid());
    List list(numbered(2, "b"));
    ZOVASNUtility::setAkid(list, held);
    ZOVASNBitString bits;
    ZOVASNUtility::convertOctetString2BitString(held, bits);
    EXPECT_TRUE(holder.is_encoding_valid());
    EXPECT_EQ(zov::asText(bits.bytes()), "a");
    EXPECT_EQ(derOf(holder), der);
}

TEST(Extensions, SubjectKeyIdentifierIsAddedKeptOrReplaced) {
    List list(numbered(1, "a"));
    ZOVASNOctetString found;
    EXPECT_ZOV_THROW(ZOVASNUtility::getSkid(found, list), ZOVException, ZOV_ERR_INVALID_DATA, "SKID not found");
    ZOVASNUtility::setSkid(list, KeyId("one"), false);
    // With false as the last argument an identifier already present stays, so "two" is ignored and
    // "one" is found below.
    ZOVASNUtility::setSkid(list, KeyId("two"), false);
    ZOVASNUtility::getSkid(found, list);
    EXPECT_EQ(zov::asText(found.bytes()), "one");
    EXPECT_EQ(derOf(list), tlv(0x30, numbered(1, "a") + extensionDer(kSkid, tlv(4, "one"))));

    // A NULL stands where the octet string belongs. Reading it must give a type error, distinct
    // from the "SKID not found" of a list without the extension, while replacing it must work
    // without reading the old value.
    List malformed(extensionDer(kSkid, fromHex("0500"), true) + numbered(1, "a"));
    EXPECT_ZOV_THROW(ZOVASNUtility::getSkid(found, malformed), ZOVASNException, ASN_WRONG_TYPE);
    ZOVASNUtility::setSkid(malformed, KeyId("two"), true);
    EXPECT_EQ(derOf(malformed), tlv(0x30, extensionDer(kSkid, tlv(4, "two")) + numbered(1, "a")));

    EXPECT_ZOV_THROW(ZOVASNUtility::setExtension(nullptr, found, kSkid, 4, false), ZOVException,
                     ZOV_ERR_INVALID_ARGUMENT);
}

TEST(Extensions, AuthorityKeyIdentifierKeepsItsPlaceIssuerAndSerial) {
    const std::string rest = tlv(0xA1, tlv(0xA4, commonNameDer("CA"))) + tlv(0x82, "\x05");
    // The second round has no key identifier to overwrite, so the new one must be put in ahead of
    // issuer and serial number.
    for (const std::string& old : {tlv(0x80, "old"), std::string()}) {
        List list(extensionDer(kAkid, tlv(0x30, old + rest), true) + numbered(1, "a"));
        ZOVASNUtility::setAkid(list, KeyId("new"));
        EXPECT_EQ(derOf(list), tlv(0x30, extensionDer(kAkid, tlv(0x30, tlv(0x80, "new") + rest)) + numbered(1, "a")));
    }
    List empty("");
    EXPECT_ZOV_THROW(ZOVASNUtility::setAkid(empty, ZOVASNOctetString()), ZOVASNException, ASN_VALUE_NOT_SET);
}

// Three calls leave two messages: an issuer without extensions, then one without the SKID. The
// third issuer has a malformed SKID, which must neither throw nor add a captured text.
TEST(Extensions, AnIssuerWithoutAKeyIdentifierAddsNothing) {
    const TraceCapture trace(ZOVTrace::ASN, ZOVTrace::MESSAGE);
    List list("");
    ZOVASNx509Certificate issuer;
    ZOVASNUtility::setAkid(list, issuer);
    for (const std::string& extension : {numbered(1, "a"), extensionDer(kSkid, fromHex("0500"))}) {
        ASSERT_EQ(readInto(issuer.tbsCertificate.extensions.value, tlv(0x30, extension)), 0);
        ZOVASNUtility::setAkid(list, issuer);
    }
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(trace.texts(), (std::vector<std::string>{"no issuer extensions", "no SKID on issuer found"}));
}

TEST(Extensions, MergingOverwritesTheFirstMatchAndAppendsTheRest) {
    List target(numbered(1, "a") + numbered(2, "b", true) + numbered(2, "again"));
    ZOVASNUtility::mergeExtensions(List(numbered(3, "c") + numbered(2, "B") + numbered(3, "C", true)), target);
    EXPECT_EQ(derOf(target),
              tlv(0x30, numbered(1, "a") + numbered(2, "B") + numbered(2, "again") + numbered(3, "C", true)));
    // The identifier is taken from the second of two equal entries, yet the lookup returns the
    // first.
    EXPECT_EQ(ZOVASNUtility::getExtension(target, target[2]->extnID), target[1]);
}

TEST(Extensions, TravelInTheAttributesOfARequest) {
    const auto requestOf = [](const std::string& values) {
        return tlv(0x30, fromHex("0609 2a864886f70d01090e") + tlv(0x31, values));
    };
    const std::string password = tlv(0x30, fromHex("0609 2a864886f70d010907") + tlv(0x31, tlv(0x0C, "secret")));
    const std::string a = numbered(1, "a", true), b = numbered(2, "b");

    ZOVASNAttributes attributes;
    // Two request attributes surround an unrelated one, and the first holds two values. All values
    // are gathered in order, duplicates included, and the list's old content goes.
    ASSERT_EQ(
        readInto(attributes, tlv(0x31, requestOf(tlv(0x30, a) + tlv(0x30, b)) + password + requestOf(tlv(0x30, a)))),
        0);
    List list(numbered(9, "stale"));
    ZOVASNUtility::extensionsFromAttributes(attributes, list);
    EXPECT_EQ(derOf(list), tlv(0x30, a + b + a));

    ZOVASNUtility::attributesFromExtensions(list, attributes);
    // Writing replaces the whole set: everything lands in one value of one request, and the
    // password attribute is gone.
    EXPECT_EQ(derOf(attributes), tlv(0x31, requestOf(tlv(0x30, a + b + a))));
    // An empty list gives an empty set, not a request with nothing in it.
    ZOVASNUtility::attributesFromExtensions(List(""), attributes);
    EXPECT_EQ(toHex(derOf(attributes)), "3100");

    ASSERT_EQ(readInto(attributes, tlv(0x31, requestOf(fromHex("020101")))), 0);
    EXPECT_THROW(ZOVASNUtility::extensionsFromAttributes(attributes, list), ZOVASNException);
}

}  // namespace
