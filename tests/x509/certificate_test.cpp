// Certificates: building, the saved encoding, the version and the dumps.

#include "support/der.h"

#include <zov/x509/x509.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace zovtest;

const std::string kAlgorithm = fromHex("300d 0609 2a864886f70d01010b 0500");
const std::string kName = commonNameDer("Me");
// Two time types on purpose: 0x17 has a two-digit year and reaches only to 2049, so 2060 needs
// 0x18 with its four digits.
const std::string kValidity = tlv(0x30, tlv(0x17, "240229130509Z") + tlv(0x18, "20600229130509Z"));
const std::string kKey = fromHex("301a 300d 0609 2a864886f70d010101 0500 0309 00 3006 02017f 020103");
// The fields in the order of the standard, without a version, since version 1 is the default. The
// serial number -1 takes exactly the first three bytes, 02 01 ff, and tests below cut them off
// with substr(3) to put in another.
const std::string kRequiredFields = fromHex("0201ff") + kAlgorithm + kName + kValidity + kName + kKey;
// No critical field: FALSE is its default, and DER leaves defaults out.
const std::string kExtension = fromHex("3009 0603551d13 04023000");

// The body has to be a whole element with its own tag and length. The signature is a bit string of
// one made-up octet, enough for reading and writing but not for verifying.
std::string signedForm(const std::string& body) { return tlv(0x30, body + kAlgorithm + fromHex("030200aa")); }

TEST(Certificate, IsBuiltFromItsComponents) {
    ZOVASNTBSCertificate body;
    body.serialNumber.set_value(-1);
    ASSERT_EQ(readInto(body.signature, kAlgorithm), 0);
    ASSERT_EQ(readInto(body.issuer, kName), 0);
    ASSERT_EQ(readInto(body.subject, kName), 0);
    ASSERT_EQ(readInto(body.subjectPublicKeyInfo, kKey), 0);
    body.validity.notBefore.set_value(ZOVASNUTCDateTime{2024, 2, 29, 13, 5, 9, 0});
    // Only notAfter is still unset, and that is enough for the whole body to count as not present.
    EXPECT_FALSE(body.is_present());
    body.validity.notAfter.set_value(ZOVASNUTCDateTime{2060, 2, 29, 13, 5, 9, 0});
    // Setting the default explicitly must leave no trace: the bytes expected below begin with the
    // serial number.
    body.version.set_value(ZOV_X509_V1);
    EXPECT_EQ(derOf(body), tlv(0x30, kRequiredFields));

    body.version.set_value(ZOV_X509_V3);
    body.subjectUniqueID.value.set_value(viewOf("U"));
    // The pointer leads to the new element inside the list, so what is set through the reference
    // shows up in the encoding of the body.
    ZOVASNx509Extension& extension = *body.extensions.value.add_child();
    extension.extnID.set_value(ZOVASNOID::VALUE_BasicConstraints);
    extension.critical.set_value(false);
    extension.extnValue.set_value(zov::asBytes(fromHex("3000")));
    // Version 3 is not the default and appears as a0 03 02 01 02. In the unique ID, 00 counts the
    // unused bits and 55 is the "U". The critical flag was set to FALSE and is still left out.
    EXPECT_EQ(derOf(body), tlv(0x30, fromHex("a003020102") + kRequiredFields + fromHex("82020055") +
                                         tlv(0xA3, tlv(0x30, kExtension))));
    EXPECT_TRUE(ZOVASNTBSCertificate::isSameClass(body));
    EXPECT_FALSE(ZOVASNTBSCertificate::isSameClass(body.subjectPublicKeyInfo));
}

TEST(Certificate, KeepsTheBytesReceivedButWritesDer) {
    // Indefinite length, an explicit version 1 and an explicit critical FALSE.
    const std::string ber =
        fromHex("3080 a003020100") + kRequiredFields + fromHex("a310 300e 300c 0603551d13 010100 04023000 0000");
    ZOVASNx509Certificate certificate;
    ZOVASNTBSCertificate& body = certificate.tbsCertificate;
    ASSERT_EQ(readInto(certificate, signedForm(ber)), 0);
    // Written afresh, the body gets a definite length and loses both defaults. Without the three
    // bytes 01 01 00 the extension shrinks from 0c to 09, and its outermost wrapper from a3 10 to
    // a3 0d.
    EXPECT_EQ(derOf(body), tlv(0x30, kRequiredFields + tlv(0xA3, tlv(0x30, kExtension))));
    body.serialNumber.set_value(5);
    // The saved encoding records what was read and does not follow later setters.
    EXPECT_EQ(bytesOf(body.savedEncoding), ber);

    // The security of the source buffer has to carry over to the saved copy of its bytes.
    ZOVASNCBuffer secret(zov::asBytes(ber), ASN_SECURE);
    ASSERT_EQ(body.read(secret), 0);
    EXPECT_TRUE(body.savedEncoding.isSecure());
    // Without its last byte the end marker 00 00 is incomplete. The failed read must also drop the
    // bytes saved by the read before, or they would pass for the encoding of this one.
    EXPECT_NE(readInto(body, ber.substr(0, ber.size() - 1)), 0);
    EXPECT_EQ(body.savedEncoding.size(), 0U);
}

// A signed part that is as read, from the octets that writing it gives, is written as those octets, and nothing is put
// together for it; whatever may change it, or may make its writing differ, has it put together afresh.
TEST(Certificate, WritesTheSignedPartAsReadOnlyWhileWritingWouldGiveThoseOctets) {
    const std::string der = tlv(0x30, fromHex("a003020102") + kRequiredFields + tlv(0xA3, tlv(0x30, kExtension)));
    const std::string serialFive =
        tlv(0x30, fromHex("a003020102 020105") + kRequiredFields.substr(3) + tlv(0xA3, tlv(0x30, kExtension)));
    // The serial number in a long form of length.
    const std::string ber =
        tlv(0x30, fromHex("a003020102 028101ff") + kRequiredFields.substr(3) + tlv(0xA3, tlv(0x30, kExtension)));
    using Change = std::function<void(ZOVASNx509Certificate&)>;
    // Static, so that the hook can count without capturing anything. The comma operator lets it
    // count and still return 0.
    static int encodings = 0;
    const ZOVASNAny::Hook countEncodings = [](ZOVASNAny*) { return ++encodings, 0; };
    // One way of disturbing a certificate: before runs on a fresh object, then der is read, then
    // after runs, and writing the signed part must give written.
    struct Road {
        const char* name;
        Change before;  // the read
        Change after;
        std::string written;
    };
    const auto nothing = [](ZOVASNx509Certificate&) {};
    // Most of these leave the content alone and must still give der; what they test is that the
    // saved octets are not reused. Flipping a bit in the saved octets, for instance, must not
    // reach the output, and the reread long-form length 81 01 must come out as 01.
    const Road roads[] = {
        {"a setter", nothing, [](auto& c) { c.tbsCertificate.serialNumber.set_value(5); }, serialFive},
        {"a pointer to write through", nothing,
         [](auto& c) {
             // No setter runs here: the write goes straight into the value's storage and turns ff
             // into 05, so handing out the pointer must itself rule out the saved octets.
             unsigned char* octets = nullptr;
             unsigned int length = 0;
             ASSERT_EQ(c.tbsCertificate.serialNumber.get_value(octets, length), 0);
             octets[0] = 5;
         },
         serialFive},
        {"bug56 mode", nothing, [](auto& c) { c.set_bug56mode(true); }, der},
        {"secrecy", nothing, [](auto& c) { c.tbsCertificate.set_secure(ASN_SECURE); }, der},
        {"a DEFAULT", nothing, [](auto& c) { c.tbsCertificate.serialNumber.set_default_value(7); }, der},
        {"empty()", nothing, [](auto& c) { c.tbsCertificate.subjectUniqueID.empty(); }, der},
        {"the saved octets through their pointer", nothing,
         [](auto& c) { c.tbsCertificate.savedEncoding.data[3] ^= 1; }, der},
        {"another read, of other octets", nothing, [&](auto& c) { ASSERT_EQ(readInto(c, signedForm(ber)), 0); }, der},
        {"a preread hook", [](auto& c) { c.tbsCertificate.serialNumber.set_preread([](auto*, auto&) {}); }, nothing,
         der},
        {"a postread hook", [](auto& c) { c.tbsCertificate.validity.set_postread([](auto*, auto&, int) {}); }, nothing,
         der},
        {"a preencode hook set before",
         [&](auto& c) { c.tbsCertificate.signature.parameters.set_preencode(countEncodings); }, nothing, der},
        {"a preencode hook set after", nothing,
         [&](auto& c) { c.tbsCertificate.signature.parameters.set_preencode(countEncodings); }, der},
    };

    ZOVASNx509Certificate certificate;
    const ZOVASNTBSCertificate& body = certificate.tbsCertificate;
    ASSERT_EQ(readInto(certificate, signedForm(der)), 0);
    EXPECT_EQ(derOf(body), der);
    // The bytes were right although no encoding was put together, which shows that the saved
    // octets were used.
    EXPECT_FALSE(body.is_encoding_valid());
    // Inside the certificate it is put together with every other level.
    EXPECT_EQ(derOf(certificate), signedForm(der));
    EXPECT_TRUE(body.is_encoding_valid());
    // Now the saved octets hold 02 81 01 ff, which writing would never give, so the body has to be
    // encoded afresh as 02 01 ff.
    ASSERT_EQ(readInto(certificate, signedForm(ber)), 0);
    EXPECT_EQ(derOf(body), der);

    for (const Road& road : roads) {
        ZOVASNx509Certificate changed;
        road.before(changed);
        ASSERT_EQ(readInto(changed, signedForm(der)), 0) << road.name;
        road.after(changed);
        // The counter is shared by all the cases, so it restarts just before the write that it
        // measures.
        encodings = 0;
        ZOVASNBuffer out;
        ASSERT_EQ(changed.tbsCertificate.write(out), 0) << road.name;
        EXPECT_EQ(toHex(bytesOf(out)), toHex(road.written)) << road.name;
        // The counterpart of the check before the loop: a valid encoding shows that the part was
        // put together afresh, even where the bytes equal der.
        EXPECT_TRUE(changed.tbsCertificate.is_encoding_valid()) << road.name;
        EXPECT_EQ(out.isSecure(), changed.tbsCertificate.get_security() == ASN_SECURE) << road.name;
        // The hook has to run exactly once for the two cases that set it; their names are matched
        // by prefix, so renaming them breaks this check.
        EXPECT_EQ(encodings, std::string_view(road.name).starts_with("a preencode") ? 1 : 0) << road.name;
    }
}

TEST(Certificate, OnlyThreeVersionsCanBeSetOrGot) {
    ZOVASNVersion version;
    // Starts as version 2 so that the version 1 found below must have been stored by get_value.
    ZOVASNx509VersionType number = ZOV_X509_V2;
    // The number 3 would mean version 4. It is refused and leaves the object unset, so get_value
    // reports the default, version 1.
    EXPECT_EQ(version.set_value(static_cast<ZOVASNx509VersionType>(3)), ASN_INVALID_VALUE);
    EXPECT_EQ(version.get_value(number), 0);
    EXPECT_EQ(number, ZOV_X509_V1);
    // Reading accepts all three; only get_value judges the number: 3 is too high, ff is -1, and 01
    // 00 00 00 02 does not fit. Cut to 32 bits, the last would be 2 and pass for version 3.
    for (const auto& [hex, status] : {std::pair{"a003020103", ASN_INVALID_VALUE},
                                      {"a0030201ff", ASN_INVALID_VALUE},
                                      {"a00702050100000002", ASN_VALUE_OVERFLOW}}) {
        ASSERT_EQ(readInto(version, fromHex(hex)), 0);
        EXPECT_EQ(version.get_value(number), status);
        EXPECT_EQ(number, ZOV_X509_V1);
    }
}

TEST(Certificate, APairTellsItsTwoApartByPosition) {
    const std::string one = signedForm(tlv(0x30, kRequiredFields));
    ZOVASNCertificatePair pair;
    // The same certificate twice, so nothing but position can tell forward from reverse.
    ASSERT_EQ(readInto(pair, tlv(0x30, one + one)), 0);
    EXPECT_TRUE(pair.reverse.is_present());
    // The object is reused on purpose: the single certificate goes to forward, and the reverse
    // left from the read before has to go.
    ASSERT_EQ(readInto(pair, tlv(0x30, one)), 0);
    EXPECT_TRUE(pair.forward.is_present());
    EXPECT_FALSE(pair.reverse.is_present());
    EXPECT_EQ(derOf(pair), tlv(0x30, one));
}

TEST(Certificate, Dump) {
    ZOVASNx509Certificate certificate;
    ASSERT_EQ(readInto(certificate, signedForm(tlv(0x30, kRequiredFields))), 0);
    // The one-octet serial number ff is negative and is dumped with its sign extended to eight
    // octets.
    EXPECT_EQ(dumpOf(certificate),
              " Subject[CN=Me]\n Issuer[CN=Me]\n Serial# 0xffffffffffffffff\n public key "
              "algorithm: RSA (1.2.840.113549.1.1.1)key: modulus: 0x7f publicExponent: 0x3");
}

}  // namespace
