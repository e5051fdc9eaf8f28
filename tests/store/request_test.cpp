// Pending requests and their placeholder certificates.
#include "fixtures.h"

using namespace zovtest;

namespace {

// Checks pending certificate requests with both the library's own readers and the openssl command.
// A request made by openssl is turned into a placeholder certificate, stored, read back and
// rebuilt, and must come out byte for byte the same. Other items start from bare request info and
// are signed by the library, so the chosen algorithm and the fallback signature can be seen.
// verifiedText leaves request.der in the caller's directory, so it must run before that file is
// compared.
bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The command succeeds even when the signature is bad, so its text is what counts.
std::string verifiedText(const TempDir& dir, const ZOVKeyCertReqItem& item) {
    ZOVASNCertificationRequest request;
    item.getCertificationRequest(request);
    dir.write("request.der", derOf(request));
    // The verdict may come on standard error, so 2>&1 folds it into the captured text.
    const std::string text = dir.run("openssl req -inform DER -in request.der -verify -noout -text 2>&1");
    EXPECT_TRUE(contains(text, "verify OK")) << text;
    return text;
}

TEST(PendingRequest, PlaceholderGivesItsRequestBack) {
    const std::string extensions =
        " -addext subjectAltName=DNS:host.example"
        " -addext 1.3.6.1.4.999999999.999999999.999999999.718375.55524.2.5002=DER:0500";
    for (const std::string& options : {kNewRsaKey + extensions, std::string(kNewEcKey)}) {
        const TempDir dir;
        const ZOVKeyItem key = runReq(dir, options);
        ZOVASNCertificationRequest request;
        ASSERT_EQ(readInto(request, dir.read("out.der")), 0);
        ZOVASNx509Certificate built;
        ZOVKeyCertReqItem::buildCertReqCertificate(built, request.signatureAlgorithm, request, key.getKey(),
                                                   *ZOVKRYUtility::getDefaultAlgorithmFactory());

        dir.write("placeholder.der", derOf(built));
        const std::string text = dir.run("openssl x509 -inform DER -in placeholder.der -text -noout");
        EXPECT_TRUE(contains(text, "Version: 3")) << text;
        // Only the RSA pass asks for extensions, so the alternative name must show there and be
        // absent in the EC pass.
        EXPECT_EQ(contains(text, "DNS:host.example"), options != kNewEcKey);

        ZOVASNx509Certificate stored;
        // Reading the placeholder back from its DER shows that it is recognised from its encoding
        // alone, not from state left in the built object.
        ASSERT_EQ(readInto(stored, derOf(built)), 0);
        EXPECT_TRUE(ZOVKRYUtility::isSelfSigned(stored, nullptr));
        EXPECT_TRUE(ZOVKeyCertReqItem::isCertRequestCertificate(stored));
        const ZOVKeyCertReqItem item(key, stored, labelDer("pending"));
        EXPECT_EQ(item.getPrivateKeyItem().getLabelAsString(), "pending");
        verifiedText(dir, item);
        // The item is not signed here, so equal bytes mean that openssl's own signature survived
        // the trip through the placeholder.
        EXPECT_EQ(dir.read("request.der"), dir.read("out.der"));
    }
}

TEST(PendingRequest, OrdinaryCertificateIsNoPlaceholder) {
    const auto certificate = pkitsItem("GoodCACert").getCertificate();
    EXPECT_FALSE(ZOVKeyCertReqItem::isCertRequestCertificate(*certificate));
    EXPECT_ZOV_THROW(ZOVKeyCertReqItem(ZOVKeyItem(), *certificate, ZOVBuffer()), ZOVException,
                     ZOV_ERR_INVALID_ARGUMENT);
}

TEST(PendingRequest, IsSignedWithSha256EvenByASmallKey) {
    for (const auto& [options, algorithm] :
         {std::pair{"-newkey rsa:1024", "sha256WithRSAEncryption"}, std::pair{+kNewEcKey, "ecdsa-with-SHA256"}}) {
        const TempDir dir;
        const ZOVKeyItem key = runReq(dir, options);
        ZOVASNCertificationRequest request;
        ASSERT_EQ(readInto(request, dir.read("out.der")), 0);
        // Passing only the request info leaves openssl's signature behind, so the algorithm found
        // below is the one that signCertificationRequest picks.
        const ZOVKeyCertReqItem pending(key, request.certificationRequestInfo, labelDer("pending"));

        ZOVKeyCertReqItem copy = pending;
        copy.signCertificationRequest(nullptr);
        EXPECT_TRUE(contains(verifiedText(dir, copy), algorithm));
        // The signature must land in the copy alone: the original still has none and refuses to
        // give a request.
        EXPECT_ZOV_THROW(pending.getCertificationRequest(request), ZOVASNException, ASN_VALUE_NOT_SET);
    }
}

TEST(PendingRequest, KeyThatCannotSignGetsTheOneBitSignature) {
    ZOVASNCertificationRequest request;
    ASSERT_EQ(readInto(request, readFile(vectorPath("x509/requests/rsa_sha256.der"))), 0);
    ZOVKRYKey key;
    key.setAlgorithm(ZOVKRYKey::ALGORITHM_DH);
    ZOVKeyCertReqItem item(ZOVKeyItem(key, ZOVBuffer()), request.certificationRequestInfo, ZOVBuffer());
    item.signCertificationRequest(nullptr);
    item.getCertificationRequest(request);
    // A BIT STRING of two content bytes: 07 says that seven bits of the last byte are unused, and
    // 00 holds the one bit that remains, a zero.
    EXPECT_EQ(derOf(request.signature), fromHex("0302 0700"));
}

}  // namespace
