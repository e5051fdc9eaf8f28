// The elements of the flattened view, their order and their forms. Ids are numbers here, as they are for callers.
#include "support/expect.h"
#include "support/flattened.h"
#include "support/pki.h"
#include "support/trace.h"

#include <zov/crypto/zovkryutility.h>

using namespace zovtest;
using namespace std::string_literals;

namespace {

using Elements = std::vector<std::pair<int, std::string>>;

// Contents are compared over their full length, so the closing NUL of a text element has to be
// part of the expected value.
std::string text(const std::string& characters) { return characters + '\0'; }

Elements elementsOf(const Flattened& list) {
    Elements all;
    for (const veb_cert_data_elem_t& element : list) all.emplace_back(element.id, Flattened::contentOf(element));
    return all;
}

// Only the extensions are read into the certificate, and its other fields stay unset. An exception
// from getExtensionData passes through to the caller, which the tests of malformed values rely on.
Elements interpret(const std::string& extensions) {
    ZOVASNx509Certificate certificate;
    EXPECT_EQ(readInto(certificate.tbsCertificate.extensions.value, tlv(0x30, extensions)), 0);
    Flattened list;
    EXPECT_EQ(ZOVASNUtility::getExtensionData(certificate, list), 0);
    return elementsOf(list);
}

std::string listExtension(zov::Arcs id, const std::string& members, bool critical = false) {
    return extensionDer(id, tlv(0x30, members), critical);
}

std::string alternativeNames(const std::string& names) {
    return listExtension(ZOVASNOID::VALUE_SubjectAlternativeName, names);
}

// From the outside in: the point, its name field, the full name form, and then the names
// themselves.
std::string distributionPoint(const std::string& names) { return tlv(0x30, tlv(0xA0, tlv(0xA0, names))); }
std::string ocspAt(const std::string& name) { return tlv(0x30, fromHex("0608 2b06010505073001") + name); }

const std::string kSha256WithRsa = fromHex("300d 0609 2a864886f70d01010b 0500");
// A bit string of no bits, whose one octet is the count of unused bits. It is enough because
// flattening does not check the signature.
const std::string kNoSignature = fromHex("030100");
const std::string kStart = tlv(0x17, "240305080709Z");

// The argument carries the optional fields already encoded, in their fixed order: next update,
// revoked entries, extensions. An empty string leaves them all out.
std::string crlDer(const std::string& afterThisUpdate) {
    const std::string tbs = fromHex("020101") + kSha256WithRsa + commonNameDer("CA") + kStart + afterThisUpdate;
    return tlv(0x30, tlv(0x30, tbs) + kSha256WithRsa + kNoSignature);
}

std::string base64Of(const std::string& der) { return bytesOf(ZOVKRYUtility::encodeData_BASE64(viewOf(der), nullptr)); }

TEST(Flatten, TextEndsInOneNulAndEmptyValuesAreLeftOut) {
    Flattened list;
    ZOVASNUtility::addCertElem(list, 1, ZOVString());
    ZOVASNUtility::addCertElem(list, 2, ZOVBuffer());
    ZOVASNUtility::addCertElem(list, 3, ZOVString("abc"));
    // The text already ends in a NUL, and no second one is added.
    ZOVASNUtility::addCertElem(list, 4, ZOVString("a\0"s));
    ZOVASNCBuffer partlyRead = viewOf("abc");
    // Only the unread rest of a buffer is taken, and as raw octets it gets no NUL.
    partlyRead.advance(1);
    ZOVASNUtility::addCertElem(list, 5, partlyRead);
    EXPECT_EQ(elementsOf(list), (Elements{{3, text("abc")}, {4, text("a")}, {5, "bc"}}));
}

TEST(Flatten, ACertificateGivesItsFieldsInOrder) {
    // The modulus is 64 octets with the top bit set, which gives the 512 bits expected below. The
    // zero in front keeps the INTEGER positive and does not count towards the size.
    const std::string key = tlv(0x30, tlv(2, '\0' + std::string(64, '\xC3')) + fromHex("020103"));
    const std::string keyBits = tlv(3, '\0' + key);
    const std::string keyInfo = tlv(0x30, fromHex("300d 0609 2a864886f70d010101 0500") + keyBits);
    // The algorithm appears twice in a certificate, inside the signed part and after it, and both
    // places get the same one.
    const auto signedWith = [&](const std::string& algorithm) {
        const std::string tbs = fromHex("a003020102 0203008f01") + algorithm + commonNameDer("CA") +
                                tlv(0x30, kStart + tlv(0x18, "20500101000000Z")) + commonNameDer("me") + keyInfo +
                                fromHex("810200ab 820200cd") + tlv(0xA3, tlv(0x30, caExtensions()));
        return tlv(0x30, tlv(0x30, tbs) + algorithm + kNoSignature);
    };
    const std::string der = signedWith(kSha256WithRsa);
    ZOVASNx509Certificate certificate;
    ASSERT_EQ(readInto(certificate, der), 0);
    Flattened list;
    ASSERT_EQ(ZOVASNUtility::getCertData(certificate, list), 0);
    // The second date is past the signed 32-bit range of seconds, so 2524608000 also shows that
    // the count is not cut short. The last element, 97, is 1 + 32 + 64, the sum of key usage bits
    // 0, 5 and 6.
    const Elements expected = {
        {600, der},
        {601, text(base64Of(der))},
        {602, text("00:8f:01")},
        {617, commonNameDer("me")},
        {616, text("CN=me")},
        {657, commonNameDer("CA")},
        {656, text("CN=CA")},
        {689, keyInfo},
        {664, text("1.2.840.113549.1.1.1")},
        {691, text("RSA")},
        {665, text(toHex(keyBits))},
        {666, text("512")},
        {1000, key},
        {660, text("3")},
        {661, text("1.2.840.113549.1.1.11")},
        {690, text("SHA256WithRSASignature")},
        {686, text("1709626029")},
        {681, text("08:07:09 05-03-2024")},
        {687, text("2524608000")},
        {682, text("00:00:00 01-01-2050")},
        {668, text(toHex(bytesOf(ZOVKRYUtility::digestData_MD5(viewOf(der), nullptr))))},
        {683, text(toHex(bytesOf(ZOVKRYUtility::digestData_SHA1(viewOf(der), nullptr))))},
        {684, text(toHex(bytesOf(ZOVKRYUtility::digestData_SHA256(viewOf(der), nullptr))))},
        {669, text("ab")},
        {670, text("cd")},
        {678, text("1")},
        {671, text("97")},
    };
    EXPECT_EQ(elementsOf(list), expected);

    ASSERT_EQ(readInto(certificate, signedWith(fromHex("3005 06032a0304"))), 0);
    EXPECT_ZOV_THROW(ZOVASNUtility::getCertData(certificate, list), ZOVASNException, ASN_CANT_CONVERT);
    // The list is appended to and not cleared on failure. The 15 elements up to the algorithm's
    // identifier were added before its name could not be found, so a caller who catches this holds
    // a partial list.
    EXPECT_EQ(list.size(), expected.size() + 15);
    EXPECT_EQ(elementsOf(list).back(), std::pair(661, text("1.2.3.4")));
}

TEST(Flatten, ExtensionsAreInterpretedInAFixedOrder) {
    const std::string directory = tlv(0xA4, commonNameDer("dir"));
    // The extensions stand in the reverse of the order expected below, so output that merely
    // followed the certificate would fail. Key usage comes twice and only the first counts, while
    // both extended key usages are listed.
    const std::string extensions =
        listExtension(ZOVASNOID::VALUE_AuthorityInfoAccess,
                      ocspAt(tlv(0x86, "http://ocsp")) + ocspAt(tlv(0x82, "host")) +
                          tlv(0x30, fromHex("0608 2b06010505073002") + tlv(0x86, "http://ca"))) +
        listExtension(ZOVASNOID::VALUE_CRLDistributionPoints,
                      distributionPoint(tlv(0x86, "http://a/b_c%20~&") + tlv(0x82, "host") + directory) +
                          tlv(0x30, tlv(0xA2, directory))) +
        extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0303 07a080")) +
        extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 0106")) +
        listExtension(ZOVASNOID::VALUE_BasicConstraints, fromHex("0101ff 020100")) +
        listExtension(ZOVASNOID::VALUE_ExtendedKeyUsage, fromHex("0608 2b06010505070301")) +
        listExtension(ZOVASNOID::VALUE_ExtendedKeyUsage, fromHex("0603 2a0304")) +
        listExtension(ZOVASNOID::VALUE_CertificatePolicies, fromHex("3006 0604551d2000")) +
        alternativeNames(fromHex("a009 06032a0304 a0020500  88032a0304") + tlv(0x81, "a@example") +
                         tlv(0x82, "example") + directory + tlv(0x86, "urn:a") +
                         fromHex("8704 0a000001  8704 0a000000"));
    const Elements expected = {
        {672, text("a@example")},
        {673, text("example")},
        {674, text("CN=dir")},
        {675, text("urn:a")},
        {676, fromHex("0a00000100")},
        {676, fromHex("0a000000")},
        {677, text("2.5.29.32.0")},
        {685, text("1.3.6.1.5.5.7.3.1")},
        {685, text("1.2.3.4")},
        {678, text("1")},
        {679, text("0")},
        {671, text("261")},
        {680, text("http://a/b_c%20~&")},
        {680, text("CN=dir")},
        {688, text("http://ocsp")},
        {688, text("OCSP unknown access location : 2")},
        {688, text("OCSP unknown access method : PKIX_AD_CA_Issuer (1.3.6.1.5.5.7.48.2)")},
    };
    EXPECT_EQ(interpret(extensions), expected);
    // A path length of 3 without the CA flag gives "0" for the flag and no element for the length.
    EXPECT_EQ(interpret(listExtension(ZOVASNOID::VALUE_BasicConstraints, fromHex("020103"))),
              (Elements{{678, text("0")}}));
}

TEST(Flatten, ANameWithAZeroByteIsLeftOut) {
    // A caller who reads up to the first NUL would take the first name for "good.example". The
    // second has its zero byte at the very end, where addCertElem alone would accept it as the
    // closing NUL. "next" shows that the names after a rejected one are still read.
    for (const std::string& name : {"good.example\0.evil.example"s, "good.example\0"s}) {
        const std::string uri = tlv(0x86, name);
        EXPECT_EQ(interpret(alternativeNames(tlv(0x81, name) + tlv(0x82, name) + uri + tlv(0x82, "next")) +
                            listExtension(ZOVASNOID::VALUE_CRLDistributionPoints, distributionPoint(uri)) +
                            listExtension(ZOVASNOID::VALUE_AuthorityInfoAccess, ocspAt(uri))),
                  (Elements{{673, text("next")}}));
    }
}

TEST(Flatten, ADirectoryNameThatCannotBeRenderedIsTracedAndLeftOut) {
    // The one character is ffffffff, far above the last Unicode code point 10ffff, so the name
    // parses but cannot be turned into text.
    const std::string beyondUnicode = tlv(0x30, tlv(0x31, tlv(0x30, fromHex("0603550403 1c04ffffffff"))));
    const TraceCapture trace(ZOVTrace::ASN, ZOVTrace::EXCEPTION);
    EXPECT_EQ(interpret(alternativeNames(tlv(0xA4, beyondUnicode) + tlv(0x82, "next"))),
              (Elements{{673, text("next")}}));
    // Calling back() on an empty vector is undefined, so this has to stop the test.
    ASSERT_FALSE(trace.texts().empty());
    EXPECT_TRUE(trace.texts().back().starts_with("Caching ZOVException caused by query of SAN"));
}

TEST(Flatten, AMalformedExtensionThrowsUnlessItMayBeIgnored) {
    // Each starts well, so that a partial list would show.
    const std::pair<zov::Arcs, std::string> ignorable[] = {
        {ZOVASNOID::VALUE_CertificatePolicies, fromHex("3006 0604551d2000 0500")},
        {ZOVASNOID::VALUE_ExtendedKeyUsage, fromHex("06032a0304 0500")},
    };
    for (const auto& malformed : ignorable) {
        // The well-formed first member is dropped along with the bad one, so the result is empty
        // and not partial. The same value marked critical throws.
        EXPECT_EQ(interpret(listExtension(malformed.first, malformed.second)), Elements());
        EXPECT_THROW(interpret(listExtension(malformed.first, malformed.second, true)), ZOVASNException);
    }
    const zov::Arcs others[] = {ZOVASNOID::VALUE_SubjectAlternativeName, ZOVASNOID::VALUE_BasicConstraints,
                                ZOVASNOID::VALUE_KeyUsage, ZOVASNOID::VALUE_CRLDistributionPoints,
                                ZOVASNOID::VALUE_AuthorityInfoAccess};
    // These throw even though they are not marked critical.
    for (const zov::Arcs id : others) {
        EXPECT_ZOV_THROW(interpret(extensionDer(id, fromHex("0500"))), ZOVASNException, ASN_WRONG_TYPE);
    }
}

TEST(Flatten, ACrlGivesItsEntriesAndThenItsOwnFields) {
    const std::string reason = fromHex("300c 300a 0603551d15 04030a0101");
    const std::string entries =
        tlv(0x30, fromHex("020101") + kStart + reason) + tlv(0x30, fromHex("020200ff") + kStart);
    const std::string number = tlv(0xA0, tlv(0x30, extensionDer(ZOVASNOID::VALUE_CRLNumber, fromHex("020105"))));
    const std::string der = crlDer(tlv(0x17, "240306080709Z") + tlv(0x30, entries) + number);
    ZOVASNCertificateList crl;
    ASSERT_EQ(readInto(crl, der), 0);
    Flattened list;
    ASSERT_EQ(ZOVASNUtility::getData(crl, list), 0);
    // Each entry gives its serial number and then its own extensions, before any field of the list
    // itself. An extension is written as a name, a colon and the hex of its whole octet string,
    // and for the entry's extension the name is empty. Serial numbers have no colons here, unlike
    // a certificate's. The two dates are 86400 seconds apart, one day.
    const Elements expected = {
        {600, der},
        {601, text(base64Of(der))},
        {602, text("01")},
        {693, text(":04030a0101")},
        {602, text("00ff")},
        {657, commonNameDer("CA")},
        {656, text("CN=CA")},
        {661, text("1.2.840.113549.1.1.11")},
        {690, text("SHA256WithRSASignature")},
        {686, text("1709626029")},
        {681, text("08:07:09 05-03-2024")},
        {687, text("1709712429")},
        {682, text("08:07:09 06-03-2024")},
        {693, text("CRLNumber:0403020105")},
    };
    EXPECT_EQ(elementsOf(list), expected);

    ASSERT_EQ(readInto(crl, crlDer(number)), 0);
    Flattened withoutNextUpdate;
    ZOVASNUtility::getData(crl, withoutNextUpdate);
    // Without a next update both of its forms, 687 and 682, are missing, and without entries there
    // is no 602.
    EXPECT_EQ(withoutNextUpdate.ids(), (std::vector{600, 601, 657, 656, 661, 690, 686, 681, 693}));

    // Reading succeeds although the last entry is a NULL. The error shows only once flattening
    // reaches that entry.
    ASSERT_EQ(readInto(crl, crlDer(tlv(0x30, entries + fromHex("0500")))), 0);
    EXPECT_THROW(ZOVASNUtility::getData(crl, list), ZOVASNException);
}

TEST(Flatten, ALongCrlGivesEveryEntry) {
    constexpr size_t kEntries = 10'000;
    // The six ASCII digits serve as the octets of the INTEGER. They start with '1', so the number
    // is positive and minimal, and all have the same length up to 109999.
    const auto serial = [](size_t i) { return std::to_string(100'000 + i); };
    std::string entries;
    for (size_t i = 0; i < kEntries; ++i) entries += tlv(0x30, tlv(2, serial(i)) + kStart);
    ZOVASNCertificateList crl;
    ASSERT_EQ(readInto(crl, crlDer(tlv(0x30, entries))), 0);
    Flattened list;
    ZOVASNUtility::getData(crl, list);
    // Two elements come before the entries, the encoding and its base64, and six after them. Entry
    // i is therefore at 2 + i.
    ASSERT_EQ(list.size(), kEntries + 8);
    // ASSERT ends the test at the first mismatch, where EXPECT could report thousands.
    for (size_t i = 0; i < kEntries; ++i) ASSERT_EQ(Flattened::contentOf(list[2 + i]), text(toHex(serial(i))));
}

}  // namespace
