// Real certificates and CRLs: the roots of `ca-certificates` and PKITS, against what `openssl` reads in them.

#include "support/der.h"

#include "asn1/readstate.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/x509/crl.h>
#include <zov/x509/distributionpoint.h>
#include <zov/x509/extensionvalues.h>
#include <zov/x509/policies.h>
#include <zov/x509/x509.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <sstream>

namespace {

using namespace zovtest;
using Strings = std::vector<std::string>;

// The contents keep the order of the files, which the tests rely on when they compare whole lists
// with the output of one command.
Strings readAll(const Strings& files) {
    Strings contents;
    for (const std::string& file : files) contents.push_back(readFile(file));
    return contents;
}

Strings crls() { return readAll(listFiles(pkitsPath("crls"), ".crl")); }

// The PKITS files are used as they are, while the roots are PEM and have to be decoded first. Only
// the first block of each root file is taken, and at() throws if there is none.
Strings certificates() {
    Strings all = readAll(listFiles(pkitsPath("certs"), ".crt"));
    for (const std::string& pem : readAll(caCertificateFiles())) all.push_back(pemBodies(pem).at(0));
    return all;
}

/// Runs one `openssl` command on all the objects at once.
std::string openssl(const std::string& arguments, const Strings& ders) {
    // The folder has to outlive the command that reads from it. The objects can simply be joined,
    // because each DER element carries its own length and shows where the next begins.
    const TempDir folder;
    return run("openssl " + arguments + " " +
               folder.write("all.der", std::accumulate(ders.begin(), ders.end(), std::string())));
}

/// What follows `label` on each line that has it, and `context` too.
Strings valuesAfter(const std::string& text, std::string_view label, std::string_view context = "") {
    Strings values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The context may stand before or after the label. Only the first label on a line counts,
        // and the value runs to the end of the line.
        const size_t at = line.find(label);
        if (at != line.npos && line.find(context) != line.npos) values.push_back(line.substr(at + label.size()));
    }
    return values;
}

std::string upperHex(zov::Bytes bytes) {
    std::string hex = toHex(zov::asText(bytes));
    std::transform(hex.begin(), hex.end(), hex.begin(), zov::toUpperAscii);
    return hex;
}

/// Sign and magnitude. The negative numbers of the corpus are all -1.
std::string asOpenssl(const ZOVASNInteger& number) {
    // A positive number whose top bit is set has a leading 00 that openssl does not print, so 00
    // 80 becomes "80". A lone 00 is the number zero and stays, hence the check of the size.
    const zov::Bytes bytes = number.bytes();
    if (upperHex(bytes) == "FF") return "-01";
    return upperHex(bytes.subspan(bytes.size() > 1 && bytes[0] == 0 ? 1 : 0));
}

std::string asOpenssl(const ZOVASNMerinTime& time) {
    long seconds = 0;
    EXPECT_EQ(time.get_value(seconds), 0);
    char text[32];
    // %e pads the day with a space, as openssl does. The text, such as "Feb 29 13:05:09 2024 GMT",
    // takes 24 characters and fits; strftime returns the length that the string is built with.
    return {text, std::strftime(text, sizeof text, "%b %e %H:%M:%S %Y GMT", std::gmtime(&seconds))};
}

TEST(Corpus, CertificatesRoundTripAndAgreeWithOpenssl) {
    const Strings ders = certificates();
    // Guards against passing on an empty or half-installed corpus, where the loops below would
    // have little to check.
    ASSERT_GT(ders.size(), 405 + 100U);
    Strings serials, notBefore, notAfter, extensionValues;
    // One object for all, so that anything left over from the certificate before would show.
    ZOVASNx509Certificate certificate;
    // A reference to a member, so it shows the newly read body on every pass.
    const ZOVASNTBSCertificate& body = certificate.tbsCertificate;
    for (const std::string& der : ders) {
        ASSERT_EQ(readInto(certificate, der), 0) << toHex(der);
        ASSERT_EQ(toHex(derOf(certificate)), toHex(der));
        // Here the bytes kept by the read and the bytes that the body writes have to agree for
        // every certificate.
        ASSERT_EQ(bytesOf(body.savedEncoding), derOf(body));
        EXPECT_EQ(dumpOf(certificate).find("could not decode"), std::string::npos);
        serials.push_back(asOpenssl(body.serialNumber));
        notBefore.push_back(asOpenssl(body.validity.notBefore));
        notAfter.push_back(asOpenssl(body.validity.notAfter));
        // A certificate without extensions adds nothing to the list, just as openssl prints no
        // value for it.
        if (!body.extensions.is_present()) continue;
        for (const auto& extension : body.extensions.value)
            extensionValues.push_back(upperHex(extension.extnValue.bytes()));
    }

    const std::string elements = openssl("asn1parse -inform DER -in", ders);
    // The depth picks out the serial number: the certificate is at 0, its body at 1 and the body's
    // fields at 2. The version is an INTEGER too, but sits in a wrapper of its own at depth 3.
    EXPECT_EQ(serials, valuesAfter(elements, "INTEGER           :", "d=2 "));
    // Extension values are at depth 5: below the body come the wrapper at 2, the list at 3, the
    // extension at 4 and its fields at 5.
    EXPECT_EQ(extensionValues, valuesAfter(elements, "[HEX DUMP]:", "d=5 "));
    const std::string text = openssl("storeutl -noout -text -certs", ders);
    Strings starts = valuesAfter(text, "Not Before: ");
    // A private key usage period has both its times on one line.
    std::erase_if(starts, [](const std::string& line) { return line.find("Not After") != line.npos; });
    EXPECT_EQ(notBefore, starts);
    // The space before the colon matters: it is how openssl labels the certificate's own validity,
    // and lines of a key usage period lack it, so no filter is needed here.
    EXPECT_EQ(notAfter, valuesAfter(text, "Not After : "));
}

TEST(Corpus, CrlsRoundTripInBothFormsAndAgreeWithOpenssl) {
    const Strings ders = crls();
    ASSERT_EQ(ders.size(), 173U);
    Strings serials, dates, thisUpdate, nextUpdate;
    // Both classes read the same bytes and must write them back unchanged; the entries are walked
    // through the second one.
    ZOVASNCertificateList raw;
    ZOVASNCertificateListEx decoded;
    for (const std::string& der : ders) {
        ASSERT_EQ(readInto(raw, der), 0) << toHex(der);
        ASSERT_EQ(readInto(decoded, der), 0) << toHex(der);
        ASSERT_EQ(toHex(derOf(raw)), toHex(der));
        ASSERT_EQ(toHex(derOf(decoded)), toHex(der));
        thisUpdate.push_back(asOpenssl(raw.tbsCertList.thisUpdate));
        nextUpdate.push_back(asOpenssl(raw.tbsCertList.nextUpdate));
        // A CRL that revokes nothing leaves the list out altogether.
        if (!decoded.tbsCertList.revokedCertificates.is_present()) continue;
        for (const auto& entry : decoded.tbsCertList.revokedCertificates) {
            serials.push_back(asOpenssl(entry.userCertificate));
            dates.push_back(asOpenssl(entry.revocationDate));
        }
    }

    const std::string text = openssl("storeutl -noout -text -crls", ders);
    // Entries were collected CRL by CRL in the order of the files, and openssl prints them in that
    // order, so whole lists can be compared.
    EXPECT_EQ(serials, valuesAfter(text, "Serial Number: "));
    EXPECT_EQ(dates, valuesAfter(text, "Revocation Date: "));
    EXPECT_EQ(thisUpdate, valuesAfter(text, "Last Update: "));
    EXPECT_EQ(nextUpdate, valuesAfter(text, "Next Update: "));
}

TEST(Corpus, TheSearchFindsTheSerialsThatOpensslListsAndNoOthers) {
    const Strings ders = crls();
    // Each is looked for in every CRL: all the serial numbers that PKITS issues, and so all that it revokes.
    std::map<std::string, ZOVASNInteger> candidates;
    ZOVASNx509Certificate certificate;
    for (const std::string& der : readAll(listFiles(pkitsPath("certs"), ".crt"))) {
        ASSERT_EQ(readInto(certificate, der), 0);
        const ZOVASNInteger& serial = certificate.tbsCertificate.serialNumber;
        // The number is copied because the next read overwrites the certificate. The key is the
        // text that openssl prints, so serial numbers shared by several issuers become one
        // candidate.
        ZOVASNUtility::asncpy(candidates[asOpenssl(serial)], serial);
    }

    const std::string text = openssl("storeutl -noout -text -crls", ders);
    constexpr std::string_view kHeading = "Certificate Revocation List (CRL)";
    size_t start = text.find(kHeading);
    ZOVASNCertificateList crl;
    ZOVASNRevokedCertificate entry;
    for (const std::string& der : ders) {
        // Each heading starts the text of one CRL, in the order of ders. For the last there is no
        // next heading, end is npos, and substr then takes all that is left.
        const size_t end = text.find(kHeading, start + 1);
        const Strings listed = valuesAfter(text.substr(start, end - start), "Serial Number: ");
        start = end;
        ASSERT_EQ(readInto(crl, der), 0);
        std::set<std::string> found;
        for (const auto& [name, serial] : candidates) {
            // The CRL's own issuer is passed, so only entries that belong to it are wanted. A hit
            // fills entry, and its serial number is compared with the one searched for to show
            // that the right entry came back.
            if (crl.tbsCertList.findRevokedCertificate(serial, entry, false, crl.tbsCertList.issuer)) {
                found.insert(asOpenssl(entry.userCertificate));
                EXPECT_EQ(asOpenssl(entry.userCertificate), name);
            }
        }
        // Comparing sets catches both a listed number that was missed and a number found that
        // openssl does not list.
        EXPECT_EQ(found, std::set<std::string>(listed.begin(), listed.end()));
    }
}

TEST(Corpus, EachEntryOfTheIndirectCrlBelongsToOneIssuer) {
    ZOVASNCertificateList crl;
    ASSERT_EQ(readInto(crl, readFile(pkitsPath("crls/indirectCRLCA5CRL.crl"))), 0);
    // Each issuer with the serial numbers that the CRL revokes for it. The last has none, so a
    // search that ignored the issuer would be caught.
    const std::pair<const char*, std::vector<long>> cases[] = {
        {"indirectCRLCA5Cert", {1, 10, 11}},
        {"indirectCRLCA6Cert", {2, 3, 4, 8, 9}},
        {"GoodCACert", {}},
    };
    for (const auto& [name, expected] : cases) {
        ZOVASNx509Certificate issuer;
        ASSERT_EQ(readInto(issuer, readFile(pkitsPath("certs/") + name + ".crt")), 0);
        std::vector<long> found;
        ZOVASNInteger serial;
        ZOVASNRevokedCertificate entry;
        // The range goes past the highest expected number, 11, so numbers that must not be found
        // are tried as well.
        for (long number = 0; number < 16; ++number) {
            serial.set_value(number);
            // The flag is true here, unlike in the test above, and the name is that of the
            // certificate's issuer under test rather than the one that signed the CRL.
            if (crl.tbsCertList.findRevokedCertificate(serial, entry, true, issuer.tbsCertificate.subject)) {
                found.push_back(number);
            }
        }
        EXPECT_EQ(found, expected) << name;
    }
}

template <class T>
std::unique_ptr<ZOVASNObject> make() {
    // One plain function for each class, returning the base type, so that all of them fit one map.
    return std::make_unique<T>();
}

TEST(Corpus, ExtensionValuesRoundTripThroughTheirClasses) {
    // Maps an extension's type to the class that reads its value. Types not listed here are
    // skipped below and not counted, so a new class is only tested once it has an entry.
    const std::map<ZOVASNOID::Type, std::unique_ptr<ZOVASNObject> (*)()> classes = {
        {ZOVASNOID::AuthorityKeyIdentifier, make<ZOVASNXAuthorityKeyID>},
        {ZOVASNOID::AuthorityInfoAccess, make<ZOVASNSequenceOf<ZOVASNAccessDescription>>},
        {ZOVASNOID::BasicConstraints, make<ZOVASNXBasicConstraints>},
        {ZOVASNOID::CertificatePolicies, make<ZOVASNSequenceOf<ZOVASNPolicyInformation>>},
        {ZOVASNOID::CRLDistributionPoints, make<ZOVASNSequenceOf<ZOVASNDistributionPoint>>},
        {ZOVASNOID::inhibitAnyPolicy, make<ZOVASNXinhibitAnyPolicy>},
        {ZOVASNOID::IssuingDistributionPoint, make<ZOVASNXIssuingDistributionPoint>},
        {ZOVASNOID::NameConstraints, make<ZOVASNXNameConstraints>},
        {ZOVASNOID::PolicyConstraints, make<ZOVASNXPolicyConstraints>},
        {ZOVASNOID::PolicyMappings, make<ZOVASNSequenceOf<ZOVASNPolicyMapping>>},
        {ZOVASNOID::PrivateKeyUsagePeriod, make<ZOVASNXPrivateKeyUsagePeriod>},
        {ZOVASNOID::SubjectAlternativeName, make<ZOVASNSequenceOf<ZOVASNGeneralName>>},
    };
    Strings refused;
    // Where the read says that writing gives back its octets, the write, which puts these values together afresh,
    // does; and it says so of every other.
    unsigned int values = 0, writtenAsRead = 0;
    const auto check = [&](const ZOVASNx509Extensions& extensions) {
        for (const auto& extension : extensions) {
            const auto known = classes.find(ZOVASNOID::oid2Type(extension.extnID));
            if (known == classes.end()) continue;
            const std::string der(zov::asText(extension.extnValue.bytes()));
            const std::unique_ptr<ZOVASNObject> value = known->second();
            const bool read = readInto(*value, der) == 0;
            // The question is asked only after a successful read, as it concerns the octets that
            // the read took in.
            const bool asRead = read && zov::ReadState::writesAsRead(*value);
            ++values;
            writtenAsRead += asRead ? 1 : 0;
            // The failed read is tested first, so an object that was not read properly is never
            // written. A value counts as refused if it cannot be read or comes back different, and
            // the read must then not have promised otherwise.
            if (!read || derOf(*value) != der) {
                refused.push_back(toHex(der));
                EXPECT_FALSE(asRead) << toHex(der);
            }
        }
    };
    for (const std::string& der : certificates()) {
        ZOVASNx509Certificate certificate;
        ASSERT_EQ(readInto(certificate, der), 0);
        check(certificate.tbsCertificate.extensions.value);
    }
    for (const std::string& der : crls()) {
        ZOVASNCertificateList crl;
        ASSERT_EQ(readInto(crl, der), 0);
        check(crl.tbsCertList.crlExtensions.value);
    }
    // An issuing distribution point with onlyContainsAttributeCerts.
    EXPECT_EQ(refused, Strings{"30038501ff"});
    // Every value is either promised to come back as read or refused. One that round-trips without
    // the promise would make the sum fall short.
    EXPECT_EQ(writtenAsRead + refused.size(), values);
}

// The signed part of every certificate of the corpus is written as it was read, and its content, which get_encoding
// puts together afresh, is what it was read from.
TEST(Corpus, TheSignedPartIsWrittenAsItWasReadWhereTheReadSaysThatWritingGivesThoseOctets) {
    ZOVASNx509Certificate certificate;
    const ZOVASNTBSCertificate& body = certificate.tbsCertificate;
    unsigned int writtenAsRead = 0;
    const Strings ders = certificates();
    for (const std::string& der : ders) {
        ASSERT_EQ(readInto(certificate, der), 0);
        // Skipping only avoids checks that would not apply; the count at the end still requires
        // that no certificate was skipped.
        if (!zov::ReadState::writesAsRead(body)) continue;
        ++writtenAsRead;
        ZOVASNBuffer content;
        ASSERT_EQ(body.get_encoding(content), 0);
        // get_encoding gives the content without tag and length, so the sequence header is put
        // back before comparing. This checks the fresh encoding; the line after it checks what
        // write gives.
        ASSERT_EQ(toHex(tlv(0x30, bytesOf(content))), toHex(bytesOf(body.savedEncoding)));
        ASSERT_EQ(derOf(body), bytesOf(body.savedEncoding));
    }
    EXPECT_EQ(writtenAsRead, ders.size());
}

}  // namespace
