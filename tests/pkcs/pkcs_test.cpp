// Keys, requests and messages made by the openssl command.

#include "support/der.h"
#include "support/expect.h"
#include "support/heapwatch.h"

#include <zov/asn1/zovasnutility.h>
#include <zov/pkcs/contentinfo.h>
#include <zov/pkcs/pbeparams.h>
#include <zov/pkcs/pkcs10.h>
#include <zov/pkcs/pkcs12bags.h>

namespace {

using namespace zovtest;

template <class T>
void expectRoundTrip(T&& object, const std::string& der) {
    ASSERT_EQ(readInto(object, der), 0);
    EXPECT_EQ(toHex(derOf(object)), toHex(der));
}

// Dumps show bytes as spaced or unspaced hexadecimal, in lines; any long run of the secret shows one of these windows.
bool showsBytesOf(std::string dump, std::string_view secret) {
    std::erase(dump, ' ');
    for (size_t at = 0; at + 6 <= secret.size(); ++at) {
        if (dump.find(toHex(secret.substr(at, 6))) != std::string::npos) return true;
    }
    return false;
}

std::string generateKey(const std::string& options) { return pemBodies(run("openssl genpkey " + options)).at(0); }

TEST(PrivateKeyInfo, RoundTripsAndDumpsNothingPrivate) {
    const TempDir dir;
    dir.run("openssl genpkey -genparam -algorithm DSA -pkeyopt dsa_paramgen_bits:1024 -out dsa");
    const std::string rsa = "-pkeyopt rsa_keygen_bits:1024 -algorithm RSA";
    for (const std::string& options :
         {rsa, rsa + "-PSS", std::string("-algorithm EC -pkeyopt group:P-256"), "-paramfile " + dir / "dsa"}) {
        SCOPED_TRACE(options);
        ZOVASNP12PrivateKeyInfoBlob item(ASN_SECURE);
        const std::string der = generateKey(options);
        expectRoundTrip(item.privateKey, der);
        const std::string octets(zov::asText(item.privateKey.privateKey.bytes()));
        const std::string secret = octets.size() > 300 ? octets.substr(octets.size() - 64) : octets.substr(7, 16);

        ZOVASNSafeContents bags(ASN_SECURE);
        ZOVASNSafeBag& bag = *bags.add_child();
        bag.bagId.set_value(ZOVASNOID::VALUE_PKCS12KeyBag);
        ASSERT_EQ(readInto(bag.bagValue.value, der), 0);
        for (const ZOVASNObject* object : std::initializer_list<ZOVASNObject*>{&item.privateKey, &item, &bag, &bags}) {
            EXPECT_FALSE(showsBytesOf(dumpOf(*object), secret));
        }
        EXPECT_TRUE(showsBytesOf(dumpOf(bag.bagValue), secret)) << "the search finds nothing";
        const bool isRsa = options.starts_with(rsa);
        EXPECT_TRUE(dumpOf(item.privateKey).ends_with(isRsa ? " publicExponent: 0x10001" : " key: "));
        item.privateKey.privateKey.set_value(zov::asBytes("rubbish"));
        EXPECT_EQ(dumpOf(item.privateKey).ends_with(" could not decode key: "), isRsa);
    }
}

TEST(PrivateKeyInfo, DumpOfADiffieHellmanKeySaysOnlyWhetherItDecodes) {
    ZOVASNPrivateKeyInfo info(ASN_SECURE);
    info.privateKeyAlgorithm.algorithm.set_value(ZOVASNOID::VALUE_DiffieHellman);
    info.privateKey.set_value(zov::asBytes(fromHex("3003 020105")));
    EXPECT_TRUE(dumpOf(info).ends_with("<not present>key: "));
    info.privateKey.set_value(zov::asBytes(fromHex("020105")));
    EXPECT_TRUE(dumpOf(info).ends_with(" could not decode key: "));
}

TEST(PrivateKeyInfo, SecureContainersLeaveNoKeyInTheHeap) {
    const std::string der = generateKey("-algorithm EC -pkeyopt group:P-256");
    const HeapWatch watch(std::string_view(der).substr(36, 32));
    {
        ZOVASNP12PrivateKeyInfoBlob item(ASN_SECURE);
        ASSERT_EQ(readInto(item.privateKey, der), 0);
        ZOVASNSafeContents bags(ASN_SECURE);
        ZOVASNSafeBag& bag = *bags.add_child();
        bag.bagId.set_value(ZOVASNOID::VALUE_PKCS12KeyBag);
        ZOVASNUtility::asncpy(bag.bagValue.value, item.privateKey);
        ZOVASNContents contents(ASN_SECURE);
        ZOVASNContentInfo& info = *contents.add_child();
        info.contentType.set_value(ZOVASNOID::VALUE_PKCS7DataID);
        ZOVASNUtility::setASNOctetString(info.content.value.data, ZOVASNUtility::getDEREncoding(bags));
        info.content.value.select(ZOVASNContent::DATA);
        EXPECT_TRUE(ZOVASNUtility::getDEREncoding(contents).isSensitiveData());
        EXPECT_TRUE(ZOVASNUtility::getDEREncoding(item).isSensitiveData());
    }
    EXPECT_EQ(watch.leaks(), 0);
}

TEST(PrivateKeyInfo, EncryptedFormGivesItsPbes2Parameters) {
    const std::string der = run(
        "openssl genpkey -algorithm ED25519 | openssl pkcs8 -topk8 -v2 aes256 -iter 77 -passout pass:x -outform DER");
    ZOVASNEncryptedPrivateKeyInfo info;
    expectRoundTrip(info, der);
    ZOVASNPKCS5PBES2Params scheme;
    ZOVASNUtility::asncpy(scheme, info.encryptionAlgorithm.parameters);
    ZOVASNPKCS5PBKDF2Params derivation;
    ZOVASNUtility::asncpy(derivation, scheme.keyDerivationFunc.parameters);
    EXPECT_TRUE(scheme.encryptionScheme.algorithm.is_equal(ZOVASNOID::VALUE_AES256CBCPAD));
    EXPECT_TRUE(derivation.prf.algorithm.is_equal(ZOVASNOID::VALUE_HMACWithSHA256DigestAlgorithm));
    EXPECT_EQ(toHex(derOf(derivation.iterationCount)), "02014d");
}

TEST(Schemas, LeaveOutDefaultsAndEmptyOptionals) {
    const auto rewritten = [](ZOVASNObject&& object, std::string_view hex) {
        const int status = readInto(object, fromHex(hex));
        return status == 0 ? toHex(derOf(object)) : "refused";
    };
    // hmacWithSHA1 is the DEFAULT only without parameters.
    EXPECT_EQ(rewritten(ZOVASNPKCS5PBKDF2Params(), "3012 040101 020105 300a06082a864886f70d0207"), "3006040101020105");
    EXPECT_EQ(rewritten(ZOVASNPKCS5PBKDF2Params(), "3014 040101 020105 300c06082a864886f70d02070500").size(), 44U);
    EXPECT_EQ(rewritten(ZOVASNMACData(), "3012 300a 300506032b0e03 040100 040101 020101"),
              "300f300a300506032b0e03040100040101");
    EXPECT_EQ(rewritten(ZOVASNSafeBag(), "300b 06032b0e03 a0020500 3100"), "300906032b0e03a0020500");
    EXPECT_EQ(rewritten(ZOVASNDigestContentInfo(), "3005 06032b0e03"), "refused");

    ZOVASNPrivateKeyInfo built;
    built.version.set_value(0L);
    built.privateKeyAlgorithm.algorithm.set_value(ZOVASNOID::VALUE_RSA);
    built.privateKey.set_value(zov::asBytes("k"));
    EXPECT_EQ(toHex(derOf(built)), "3013020100300b06092a864886f70d01010104016b");
}

TEST(CertificationRequest, PublishedRequestsRoundTrip) {
    int count = 0;
    for (const std::string& path : listFiles(vectorPath("x509/requests"))) {
        SCOPED_TRACE(path);
        const std::string content = readFile(path);
        expectRoundTrip(ZOVASNCertificationRequest(), path.ends_with(".der") ? content : pemBodies(content).at(0));
        ++count;
    }
    EXPECT_GT(count, 20);
}

TEST(CertificationRequest, SignedChallengeRoundTrips) {
    const TempDir dir;
    const std::string der = dir.run(
        "openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out key && "
        "openssl spkac -key key -challenge hello | cut -d= -f2- | openssl base64 -d -A");
    ZOVASNSignedPublicKeyAndChallenge request;
    expectRoundTrip(request, der);
    EXPECT_EQ(zov::asText(request.publicKeyAndChallenge.challenge.bytes()), "hello");
}

class Pkcs7 : public testing::Test {
protected:
    Pkcs7() {
        dir.write("text", "payload");
        dir.run("openssl req -x509 -newkey rsa:1024 -nodes -keyout key -out cert -subj /CN=signer");
    }
    std::string cms(const std::string& options) const {
        return dir.run("openssl " + options + " -in text -outform DER");
    }

    const TempDir dir;
    const std::string sign = "smime -sign -nodetach -signer cert -inkey key";
};

TEST_F(Pkcs7, OneObjectReadsEveryContentTypeInTurn) {
    const std::pair<std::string, int> messages[] = {
        {sign, ZOVASNContent::SIGNED_DATA},
        {"cms -data_create", ZOVASNContent::DATA},
        {"cms -digest_create", ZOVASNContent::DIGESTED_DATA},
        {sign + " -nocerts -noattr", ZOVASNContent::SIGNED_DATA},
        {"cms -EncryptedData_encrypt -aes128 -secretkey " + std::string(32, '0'), ZOVASNContent::ENCRYPTED_DATA},
        {"cms -encrypt -aes128 -recip cert", ZOVASNContent::ENVELOPED_DATA},
    };
    ZOVASNPKCS7 byType;
    ZOVASNContentInfo byShape;
    for (const auto& [options, alternative] : messages) {
        SCOPED_TRACE(options);
        const std::string der = cms(options);
        expectRoundTrip(byType, der);
        expectRoundTrip(byShape, der);
        EXPECT_EQ(byType.typedContent.value.selected(), alternative);
        EXPECT_EQ(byShape.content.value.selected(), alternative);
        EXPECT_TRUE(byType.typedContent.value.is_present());
        EXPECT_EQ(byType.typedContent.value.signedData.certificates.value.size(), options == sign ? 1U : 0U);
    }
    EXPECT_EQ(readInto(byType, fromHex("300f 06092a864886f70d010704 a0023000")), ASN_NO_SELECTION);
    EXPECT_EQ(readInto(byType, fromHex("300b 06092a864886f70d010701")), ASN_NO_MORE_DATA);
    EXPECT_EQ(readInto(byType, fromHex("300b 06092a864886f70d010702")), ASN_NO_MORE_DATA);
    EXPECT_EQ(byType.typedContent.value.selected(), -1);
}

TEST_F(Pkcs7, StreamedSignatureStillVerifiesAsDer) {
    ZOVASNPKCS7 message;
    ASSERT_EQ(readInto(message, cms(sign + " -stream")), 0);
    EXPECT_TRUE(message.is_valid(true));
    EXPECT_NE(dumpOf(message).find(", signedData: { version: 0x1, digestAlgorithms: "), std::string::npos);
    dir.write("rewritten", derOf(message));
    EXPECT_EQ(dir.run("openssl smime -verify -inform DER -in rewritten -CAfile cert"), "payload");
}

TEST_F(Pkcs7, BundlesPassBothWays) {
    const std::string crl = pkitsPath("crls/GoodCACRL.crl");
    const std::string der = dir.run("openssl crl2pkcs7 -inform DER -outform DER -certfile cert -certfile " +
                                    caCertificateFiles().at(0) + " -in " + crl);
    ZOVASNPKCS7 bundle;
    expectRoundTrip(bundle, der);
    const ZOVASNPKCS7SignedData& read = bundle.typedContent.value.signedData;
    ASSERT_EQ(read.crls.value.size(), 1U);
    EXPECT_EQ(derOf(*read.crls.value[0]), readFile(crl));

    ZOVASNSignedData written;
    written.version.set_value(1L);
    written.signedContentInfo.contentType.set_value(ZOVASNOID::VALUE_PKCS7DataID);
    for (const auto& certificate : read.certificates.value) {
        ZOVASNUtility::asncpy(*written.certificates.value.add_child(), certificate);
    }
    ZOVASNSignedDataContentInfo outer;
    outer.contentType.set_value(ZOVASNOID::VALUE_PKCS7SignedDataID);
    ZOVASNUtility::asncpy(outer.content.value, written);
    EXPECT_EQ(derOf(outer),
              dir.run("openssl crl2pkcs7 -nocrl -outform DER -certfile cert -certfile " + caCertificateFiles().at(0)));
}

// Some issuers write an empty extension list. It is signed with the rest, so selecting a content must not drop it.
TEST(SignedData, KeepsACertificatesEmptyExtensionList) {
    ZOVASNx509Certificate certificate;
    ASSERT_EQ(readInto(certificate, readFile(pkitsPath("certs/GoodCACert.crt"))), 0);
    ASSERT_EQ(readInto(certificate.tbsCertificate.extensions, fromHex("a3023000")), 0);
    const std::string der = derOf(certificate);
    ASSERT_NE(der.find(fromHex("a3023000")), der.npos);
    const std::string body = fromHex("020101 3100 300b06092a864886f70d010701") + tlv(0xA0, der) + fromHex("3100");
    expectRoundTrip(ZOVASNPKCS7(), tlv(0x30, fromHex("06092a864886f70d010702") + tlv(0xA0, tlv(0x30, body))));

    certificate.tbsCertificate.extensions.value.emptyi();
    EXPECT_EQ(derOf(certificate).size(), der.size() - 4);
}

TEST(SignedData, ANewOneHasAContentTypeAndEmptySets) {
    ZOVASNPKCSSignedData built;
    built.version.set_value(1L);
    EXPECT_EQ(derOf(built), fromHex("3018 020101 3100 300b06092a864886f70d010702 a000 a100 3100"));
}

TEST(Pkcs7Any, IsAPlainAnyInAnotherSchema) {
    struct Other : ZOVASNSequence {
        Other() { register_children(type, content); }
        ZOVASNObjectID type;
        ZOVASNExplicit<ZOVASNPKCS7Any, 2, 0u> content;
    };
    expectRoundTrip(Other(), fromHex("300f 06092a864886f70d010702 a0020500"));
    expectRoundTrip(ZOVASNPKCS7Any(), fromHex("0500"));
}

}  // namespace
