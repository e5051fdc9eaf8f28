// Certificates, requests and CRLs, judged by openssl and certtool where those can tell.
#include "support/expect.h"
#include "support/pki.h"

#include <zov/crypto/zovkryutility.h>

using namespace zovtest;

namespace {

const std::string kNotCa = extensionDer(ZOVASNOID::VALUE_BasicConstraints, fromHex("3000"), true);
const std::string kIsCa = extensionDer(ZOVASNOID::VALUE_BasicConstraints, fromHex("3003 0101ff"), true);
const std::string kHost = extensionDer(ZOVASNOID::VALUE_SubjectAlternativeName, tlv(0x30, tlv(0x82, "a.example")));
const std::string kSigning = extensionDer(ZOVASNOID::VALUE_KeyUsage, fromHex("0302 0780"), true);

std::string keyIdOf(const ZOVASNx509Certificate& certificate) {
    const std::string bits = derOf(certificate.tbsCertificate.subjectPublicKeyInfo.subjectPublicKey);
    return bytesOf(ZOVKRYUtility::digestData_SHA1(viewOf(bits), nullptr));
}

std::string skid(const std::string& id) { return extensionDer(ZOVASNOID::VALUE_SubjectKeyIdentifier, tlv(4, id)); }

std::string akid(const std::string& id) {
    return extensionDer(ZOVASNOID::VALUE_AuthorityKeyIdentifier, tlv(0x30, tlv(0x80, id)));
}

// Read back from the encoding, which is what the world sees.
std::string extensionsOf(const ZOVASNx509Certificate& certificate) {
    ZOVASNx509Certificate decoded;
    EXPECT_EQ(readInto(decoded, derOf(certificate)), 0);
    std::string all;
    for (const ZOVASNx509Extension& extension : decoded.tbsCertificate.extensions.value) all += derOf(extension);
    return all;
}

void issue(ZOVASNx509Certificate& certificate, const ZOVASNCertificationRequest& request, const Identity& ca,
           const std::string& own, bool takeExtensions, const char* algorithm = "") {
    const ZOVBuffer list = bufferOf(tlv(0x30, own));
    EXPECT_EQ(ZOVASNUtility::issueCert(certificate, request, *ca.certificate, ca.privateKey, ZOV_X509_V3, "", 30,
                                       &list.get(), takeExtensions, algorithm, nullptr),
              0);
}

class EachKeyKind : public testing::TestWithParam<std::string> {
protected:
    bool isRsa() const { return GetParam() == "rsa"; }
    ZOVKRYKeyPair newKeys() const { return isRsa() ? ZOVKRYUtility::generateKeyPair_RSA(2048, nullptr) : makeKeys(); }

    const TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(Issuing, EachKeyKind, testing::Values("rsa", "ecdsa"),
                         [](const auto& kind) { return kind.param; });

TEST_P(EachKeyKind, OthersAcceptTheRequestTheLeafAndTheRoot) {
    const Identity ca = makeIdentity("CN=Root,O=Example,C=US", nullptr, caExtensions(), newKeys());
    const auto request = makeRequest("CN=a.example", kHost, newKeys());
    ZOVASNx509Certificate leaf;
    issue(leaf, *request, ca, kNotCa, true, isRsa() ? "rsawithsha256" : "ecdsawithsha384");
    dir.write("ca.pem", ca.pem());
    dir.write("leaf.pem", pemOf("CERTIFICATE", derOf(leaf)));
    dir.write("request.der", derOf(*request));

    EXPECT_NE(dir.run("openssl req -inform DER -in request.der -verify -noout 2>&1").find("verify OK"),
              std::string::npos);
    EXPECT_EQ(
        dir.run("openssl verify -check_ss_sig -x509_strict -no-CApath -no-CAstore -CAfile ca.pem ca.pem leaf.pem"),
        "ca.pem: OK\nleaf.pem: OK\n");
    dir.run("certtool --verify --load-ca-certificate ca.pem --infile ca.pem");
    dir.run("certtool --verify --load-ca-certificate ca.pem --infile leaf.pem --verify-hostname a.example");
    EXPECT_TRUE(ZOVKRYUtility::isSignedBy(leaf, *ca.certificate, nullptr));
}

TEST_P(EachKeyKind, ACrlRevokesExactlyWhatItLists) {
    const Identity ca = makeIdentity("CN=Root", nullptr, caExtensions(), newKeys());
    const Identity good = makeLeaf(ca), bad = makeLeaf(ca);
    const auto crl = makeCrl(ca, {&bad}, extensionDer(ZOVASNOID::VALUE_CRLNumber, fromHex("020107")));
    dir.write("ca.pem", ca.pem());
    dir.write("good.pem", good.pem());
    dir.write("bad.pem", bad.pem());
    dir.write("crl.pem", pemOf("X509 CRL", derOf(*crl)));

    EXPECT_EQ(dir.run("openssl crl -in crl.pem -CAfile ca.pem -noout -crlnumber 2>&1"), "verify OK\ncrlNumber=0x07\n");
    const CommandResult result =
        dir.tryRun("openssl verify -crl_check -CAfile ca.pem -CRLfile crl.pem good.pem bad.pem");
    EXPECT_EQ(result.output, "good.pem: OK\n");
    EXPECT_NE(result.errors.find("certificate revoked"), std::string::npos) << result.errors;
}

TEST(Issuing, KeepsWhatAnOpensslRequestAsksForUnlessTheCaSaysOtherwise) {
    const std::string der =
        run("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout /dev/null -subj /CN=a.example"
            " -addext basicConstraints=critical,CA:TRUE -addext subjectAltName=DNS:a.example -outform DER");
    ZOVASNCertificationRequest request;
    ASSERT_EQ(readInto(request, der), 0);
    const Identity ca = makeCa();
    ZOVASNx509Certificate leaf;

    issue(leaf, request, ca, kSigning + kNotCa, true);
    const std::string keyIds = skid(keyIdOf(leaf)) + akid(keyIdOf(*ca.certificate));
    EXPECT_EQ(extensionsOf(leaf), kNotCa + kHost + kSigning + keyIds);
    EXPECT_EQ(derOf(leaf.tbsCertificate.subject), derOf(request.certificationRequestInfo.subject));
    EXPECT_EQ(derOf(leaf.tbsCertificate.subjectPublicKeyInfo), derOf(request.certificationRequestInfo.subjectPKInfo));

    issue(leaf, request, ca, "", true);
    EXPECT_EQ(extensionsOf(leaf), kIsCa + kHost + keyIds);
    issue(leaf, request, ca, kSigning, false);
    EXPECT_EQ(extensionsOf(leaf), keyIds);
}

TEST(Issuing, RefusesARequestThatRepeatsAnExtension) {
    const Identity ca = makeCa();
    const auto request = makeRequest("CN=a.example", kNotCa + kHost + kIsCa);
    ZOVASNx509Certificate leaf;
    EXPECT_ZOV_THROW(issue(leaf, *request, ca, kNotCa, true), ZOVASNException, ASN_INVALID_VALUE);
    EXPECT_FALSE(leaf.is_present());
    issue(leaf, *request, ca, kNotCa, false);
}

TEST(Issuing, AnEmptyCaCertificateMakesItSelfIssued) {
    const ZOVKRYKeyPair keys = makeKeys();
    const Identity nobody{keys.getPublicKey(), keys.getPrivateKey(), std::make_unique<ZOVASNx509Certificate>()};
    ZOVASNx509Certificate certificate;
    issue(certificate, *makeRequest("CN=Self", "", keys), nobody, "", true);
    EXPECT_TRUE(ZOVKRYUtility::isSelfSigned(certificate, nullptr));
    EXPECT_EQ(extensionsOf(certificate), skid(keyIdOf(certificate)) + akid(keyIdOf(certificate)));
}

TEST(Certificates, GetTheKeyIdentifiersThatTheyLack) {
    const Identity own = makeIdentity("CN=Own", nullptr, skid("mine") + kHost);
    EXPECT_EQ(extensionsOf(*own.certificate), skid("mine") + kHost + akid("mine"));

    const Identity below = makeLeaf(own);
    EXPECT_EQ(extensionsOf(*below.certificate), skid(keyIdOf(*below.certificate)) + akid("mine"));
    EXPECT_EQ(derOf(below.tbs().issuer), derOf(own.tbs().subject));

    const std::string unreadable = extensionDer(ZOVASNOID::VALUE_SubjectKeyIdentifier, fromHex("0500"));
    const Identity odd = makeIdentity("CN=Odd", nullptr, unreadable);
    EXPECT_EQ(extensionsOf(*odd.certificate), unreadable + akid(keyIdOf(*odd.certificate)));
    const Identity belowOdd = makeLeaf(odd);
    EXPECT_EQ(extensionsOf(*belowOdd.certificate), skid(keyIdOf(*belowOdd.certificate)));
}

TEST(Certificates, AFailureLeavesTheOldOneWhole) {
    const Identity ca = makeCa();
    const std::string before = ca.der();
    const auto make = [&](const ZOVKRYKey& signer, const char* algorithm, int version, const std::string& extensions) {
        const ZOVASNCBuffer list = viewOf(extensions);
        ZOVASNUtility::makeCert(*ca.certificate, ca.publicKey, signer, "CN=New", algorithm,
                                static_cast<ZOVASNx509VersionType>(version), "01", nullptr, 1, &list, nullptr);
    };
    const std::string fine = tlv(0x30, kHost);
    EXPECT_ZOV_THROW(make(ca.privateKey, "rot13", 2, fine), ZOVASNException, 1);
    EXPECT_ZOV_THROW(make(ca.privateKey, "", 3, fine), ZOVASNException, 1);
    EXPECT_ZOV_THROW(make(ca.privateKey, "", -1, fine), ZOVASNException, 1);
    EXPECT_ZOV_THROW(make(ca.privateKey, "", 2, fromHex("3000")), ZOVASNException, 0);
    EXPECT_ZOV_THROW(make(ca.privateKey, "", 2, tlv(0x31, kHost)), ZOVASNException, ASN_WRONG_TYPE);
    EXPECT_THROW(make(ca.publicKey, "", 2, fine), ZOVException);
    EXPECT_EQ(ca.der(), before);

    make(ca.privateKey, "", 0, fine);
    EXPECT_TRUE(ca.tbs().version.is_default_value());
    EXPECT_TRUE(extensionsOf(*ca.certificate).starts_with(kHost));
    EXPECT_TRUE(ZOVKRYUtility::isSelfSigned(*ca.certificate, nullptr));
}

TEST(Certificates, CanBeSignedAgainFromTheirOwnParts) {
    const Identity ca = makeCa();
    const ZOVASNTBSCertificate& tbs = ca.tbs();
    const auto signAgain = [&](const ZOVASNx509Extensions& extensions) {
        ZOVASNUtility::makeCertificate(*ca.certificate, ca.privateKey, tbs.signature, tbs.version, tbs.serialNumber,
                                       tbs.issuer, tbs.subject, tbs.subjectPublicKeyInfo, tbs.validity, extensions,
                                       nullptr);
        EXPECT_TRUE(ZOVKRYUtility::isSelfSigned(*ca.certificate, nullptr));
    };
    const std::string before = derOf(tbs);
    signAgain(tbs.extensions.value);
    EXPECT_EQ(derOf(tbs), before);
    signAgain(ZOVASNx509Extensions());
    EXPECT_TRUE(derOf(tbs).ends_with(derOf(tbs.subjectPublicKeyInfo)));
}

TEST(Certificates, ComeWithANewKey) {
    const Identity ca = makeCa();
    ZOVASNx509Certificate certificate;
    ZOVKRYKey key;
    const auto make = [&](const char* algorithm, const Identity* issuer) {
        return ZOVASNUtility::makeCertKey(certificate, key, "CN=New", algorithm, 256, nullptr, ZOV_X509_V3, "",
                                          issuer ? issuer->certificate.get() : nullptr,
                                          issuer ? &issuer->privateKey : nullptr, 0, nullptr, nullptr);
    };
    EXPECT_EQ(make("rsa", nullptr), 1);
    EXPECT_EQ(make("ecdsawithsha256", nullptr), 2);
    EXPECT_FALSE(certificate.is_present());

    ASSERT_EQ(make("ecdsa", nullptr), 0);
    EXPECT_TRUE(ZOVKRYUtility::isSelfSigned(certificate, nullptr));
    ASSERT_EQ(make("ecdsa", &ca), 0);
    EXPECT_TRUE(ZOVKRYUtility::isSignedBy(certificate, *ca.certificate, nullptr));
    EXPECT_TRUE(
        ZOVKRYUtility::checkKeyPair({ZOVKRYKey(certificate.tbsCertificate.subjectPublicKeyInfo), key}, nullptr));
}

TEST(Certificates, TheOldKeyStaysUntilTheNewOneHasItsCertificate) {
    const Identity old = makeCa();
    ZOVKRYKey key = old.privateKey;
    ZOVASNx509Certificate next;
    const auto rollOver = [&](const char* subject) {
        ZOVASNUtility::makeCertKey(next, key, subject, "ecdsa", 256, nullptr, ZOV_X509_V3, "", old.certificate.get(),
                                   &key, 0, nullptr, nullptr);
    };
    EXPECT_THROW(rollOver("no name"), ZOVASNException);
    ZOVASNCertificationRequest request;
    EXPECT_THROW(ZOVASNUtility::makeCertReqKey(request, key, "no name", "ecdsa", 256, nullptr, nullptr, nullptr),
                 ZOVASNException);
    EXPECT_EQ(key.compare(old.privateKey), 0);

    rollOver("CN=Next");
    EXPECT_TRUE(ZOVKRYUtility::isSignedBy(next, *old.certificate, nullptr));
    EXPECT_NE(key.compare(old.privateKey), 0);
}

TEST(Certificates, DiffieHellmanWritesAPlaceholderAndNeedsNoKey) {
    const ZOVKRYKey publicKey = makeKeys().getPublicKey(), noKey;
    ZOVASNx509Certificate certificate;
    ZOVASNUtility::makeCert(certificate, publicKey, noKey, "CN=DH", "dh", ZOV_X509_V3, "", nullptr, 0, nullptr,
                            nullptr);
    EXPECT_EQ(toHex(derOf(certificate.signatureValue)), "03020700");
    ZOVASNCertificationRequest request;
    ZOVASNUtility::makeCertReq(request, publicKey, noKey, "CN=DH", "dh", nullptr, nullptr);
    EXPECT_EQ(toHex(derOf(request.signature)), "03020700");
}

TEST(Requests, ComeWithANewKeyAndAlwaysHaveTheAttributesField) {
    ZOVASNCertificationRequest request;
    ZOVKRYKey key;
    EXPECT_EQ(ZOVASNUtility::makeCertReqKey(request, key, "CN=New", "ecdsa", 255, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(request.is_present());
    ASSERT_EQ(ZOVASNUtility::makeCertReqKey(request, key, "CN=New", "ecdsa", 256, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(ZOVKRYUtility::isCertReqSigned(request, nullptr));
    EXPECT_TRUE(derOf(request.certificationRequestInfo).ends_with(fromHex("a000")));
}

TEST(Requests, ARenewalIsPutTogetherFromACertificate) {
    const Identity old = makeCa();
    const auto model = makeRequest("CN=Test CA", kHost, {old.publicKey, old.privateKey});
    ZOVASNCertificationRequestInfo info;
    ZOVASNUtility::buildCertificationRequestInfo(info, *old.certificate,
                                                 model->certificationRequestInfo.attributes.value);
    ZOVASNCertificationRequest request;
    ZOVASNUtility::buildCertificationRequest(request, info, model->signatureAlgorithm, model->signature);
    EXPECT_EQ(derOf(request), derOf(*model));

    ZOVASNUtility::buildCertificationRequestInfo(info, *old.certificate, ZOVASNAttributes());
    EXPECT_TRUE(derOf(info).ends_with(fromHex("a000")));
}

TEST(Crls, LeaveOutWhatIsNotGivenOrEmpty) {
    const Identity ca = makeCa();
    ZOVASNMerinTime now;
    now.set_now();
    ZOVASNObjectID id;
    id.set_value(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    const ZOVASNRevokedCertificates nobody;
    const ZOVASNx509Extensions nothing;
    const auto build = [&](ZOVASNCertificateList& crl, const ZOVASNObjectID* inner, const ZOVASNObjectID* outer,
                           const ZOVASNRevokedCertificates* revoked, const ZOVASNx509Extensions* extensions) {
        ZOVASNUtility::buildCRL(crl, ca.privateKey, ca.tbs().subject, now, nullptr, nullptr, nullptr, inner, outer,
                                revoked, extensions);
    };

    ZOVASNCertificateList first, second, refused;
    build(first, &id, nullptr, nullptr, nullptr);
    build(second, nullptr, &id, &nobody, &nothing);
    const std::string tbs = tlv(0x30, tlv(0x30, derOf(id)) + derOf(ca.tbs().subject) + derOf(now));
    for (const ZOVASNCertificateList* crl : {&first, &second}) {
        EXPECT_EQ(derOf(*crl), tlv(0x30, tbs + tlv(0x30, derOf(id)) + derOf(crl->signatureValue)));
        EXPECT_TRUE(ZOVKRYUtility::verifyData(ca.publicKey, crl->signatureAlgorithm, viewOf(tbs), crl->signatureValue,
                                              nullptr));
    }
    EXPECT_ZOV_THROW(build(refused, nullptr, nullptr, nullptr, nullptr), ZOVException, ZOV_ERR_INVALID_ARGUMENT);

    // This list is OPTIONAL, so an entry without a date makes all of it encode as nothing.
    ZOVASNTBSCertListEx edited;
    edited.revokedCertificates.add_child()->userCertificate.set_value(5);
    EXPECT_ZOV_THROW(build(refused, &id, &id, &edited.revokedCertificates, nullptr), ZOVASNException,
                     ASN_VALUE_NOT_SET);
}

}  // namespace
