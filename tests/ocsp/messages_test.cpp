// The form of OCSP messages, and the building of requests.

#include "support/expect.h"
#include "support/ocsp_messages.h"

namespace zovtest {
namespace {

// Reads OCSP messages and writes them again, and builds requests that the openssl command then has
// to match, read or verify. The round trips compare bytes, since a signature holds only for the
// exact encoding. The request tests share a fixture with a CA, a leaf and an empty request, which
// each test fills for itself where it needs one.
TEST(OcspMessages, PublishedOnesAreWrittenBackUnchanged) {
    const std::vector<std::string> files = listFiles(vectorPath("x509/ocsp"), ".der");
    // Without this, a missing or empty folder would let the loop pass with nothing checked.
    ASSERT_GT(files.size(), 20u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string der = readFile(file);
        // The search starts at the last slash, so a folder name containing these letters does not
        // turn a response into a request.
        if (file.find("req", file.rfind('/')) != std::string::npos) {
            ZOVASNOcspRequest request;
            ASSERT_EQ(readInto(request, der), 0);
            EXPECT_EQ(derOf(request), der);
            continue;
        }
        const auto response = decodedResponse(der);
        EXPECT_EQ(derOf(*response), der);
        const ZOVASNOcspResponseBytes& bytes = response->responseBytes.value;
        if (!bytes.responseType.is_equal(ZOVASNOID::VALUE_PKIX_AD_OCSP_basic)) continue;
        ZOVASNOcspBasicResponse basic;
        ASSERT_EQ(readInto(basic, zov::asText(bytes.response.bytes())), 0);
        // The outer message carries the basic response as an opaque octet string, so its own round
        // trip says nothing about the encoding inside.
        EXPECT_EQ(derOf(basic), zov::asText(bytes.response.bytes()));
    }
}

TEST(OcspMessages, StatusesHaveTheirEncodingsAndNames) {
    ZOVASNOcspCertStatusDetail status;
    // No alternative has been selected yet, and asking for the name must still work.
    EXPECT_EQ(status.getStatusString(), "unknown value");
    status.select(status.kGood);
    EXPECT_EQ(derOf(status), kOcspGood);
    status.select(status.kUnknown);
    EXPECT_EQ(derOf(status), kOcspUnknown);
    ASSERT_EQ(readInto(status, kOcspRevoked), 0);
    EXPECT_EQ(status.getStatusString(), "revoked");

    EXPECT_EQ(ZOVASNOcspResponse().getStatusString(), "unknown");
    EXPECT_EQ(decodedResponse(fromHex("3003 0a0104"))->getStatusString(), "OCSP_not_used");
    EXPECT_EQ(decodedResponse(fromHex("3003 0a0107"))->getStatusString(), "unknown");
    // The content byte ff is -1 in DER, so a lookup by number has to check the lower bound as well
    // as the upper.
    EXPECT_EQ(decodedResponse(fromHex("3003 0a01ff"))->getStatusString(), "unknown");
}

struct OcspRequest : testing::Test {
    const Identity ca = makeCa(), leaf = makeLeaf(ca);
    ZOVASNOcspRequest request;
};

TEST_F(OcspRequest, IsWhatOpenSslAsks) {
    const TempDir dir;
    dir.write("ca.pem", ca.pem());
    dir.write("leaf.pem", leaf.pem());
    for (const bool md5 : {false, true}) {
        dir.run(std::string("openssl ocsp -issuer ca.pem ") + (md5 ? "-md5" : "-sha1") +
                " -cert leaf.pem -no_nonce -reqout theirs.der");
        const auto hash =
            md5 ? algorithmId(ZOVASNOID::VALUE_MD5DigestAlgorithm) : algorithmId(ZOVASNOID::VALUE_SHA1DigestAlgorithm);
        // Sets the algorithm's parameters to an explicit NULL, as openssl writes them; leaving
        // them out would change the bytes.
        readInto(hash->parameters, fromHex("0500"));
        ZOVASNOcspRequest ours;
        ours.generateSingleUnsignedRequest(*leaf.certificate, *ca.certificate, *hash, nullptr, nullptr);
        EXPECT_EQ(toHex(derOf(ours)), toHex(dir.read("theirs.der")));
    }
    EXPECT_ZOV_THROW(addQuestion(request, leaf, ca, ZOVASNOID::VALUE_SHA256DigestAlgorithm), ZOVASNException,
                     ASN_INVALID_VALUE);
}

TEST_F(OcspRequest, OpenSslVerifiesASignedOneAndReadsItsNonce) {
    const Identity signer = makeLeaf(ca, "CN=Requestor");
    request.sendNonce = true;
    // Sixteen bytes give the octet string header 0410 that the search in the printed text puts
    // before the nonce.
    request.nonceLength = 16;
    request.generateSingleSignedRequest(*leaf.certificate, *ca.certificate, signer.privateKey,
                                        *algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256), *signer.certificate,
                                        *algorithmId(ZOVASNOID::VALUE_SHA1DigestAlgorithm), nullptr, nullptr);
    const TempDir dir;
    dir.write("request.der", derOf(request));
    std::string text = dir.run("openssl ocsp -reqin request.der -req_text");
    EXPECT_TRUE(mentions(text, "Requestor Name: DirName:CN = Requestor"));
    // Brings openssl's hex digits to the lower case that toHex() uses.
    std::transform(text.begin(), text.end(), text.begin(), zov::toLowerAscii);
    EXPECT_TRUE(mentions(text, "0410" + toHex(zov::asText(request.nonce.bytes()))));

    dir.write("signer.pem", signer.pem());
    // The signature covers the inner request alone, so that part is encoded by itself for openssl
    // to check.
    dir.write("data.der", derOf(request.tbsRequest));
    dir.write("signature.der", zov::asText(request.optionalSignature.value.signature.bytes()));
    dir.run(
        "openssl x509 -in signer.pem -noout -pubkey | "
        "openssl dgst -sha256 -verify /dev/stdin -signature signature.der data.der");
}

TEST_F(OcspRequest, NonceIsNeverEmptyAndYieldsToTheCallersExtensions) {
    request.sendNonce = true;
    ZOVASNx509Extensions given;
    for (const int length : {0, -1}) {
        request.nonceLength = length;
        EXPECT_ZOV_THROW(request.generateRequestExtensions(given, nullptr), ZOVException, ZOV_ERR_INVALID_ARGUMENT);
    }
    readInto(given, tlv(0x30, ocspNoCheck() + ocspSigningUsage()));
    // The length is still -1 from the loop, which would throw if a nonce were made. The caller's
    // extensions replace the generated ones entirely, so this call succeeds and leaves no nonce.
    request.generateSingleUnsignedRequest(*leaf.certificate, *ca.certificate,
                                          *algorithmId(ZOVASNOID::VALUE_SHA1DigestAlgorithm), nullptr, &given);
    EXPECT_EQ(derOf(request.tbsRequest.requestExtensions.value), derOf(given));
    EXPECT_FALSE(request.nonce.is_present());
}

}  // namespace
}  // namespace zovtest
