// Answering OCSP requests from CRLs, also those of the `openssl` command.

#include "support/expect.h"
#include "support/http_server.h"
#include "support/ocsp_messages.h"
#include "support/scripted_validator.h"

#include <gtest/gtest.h>

namespace zovtest {
namespace {

using Texts = std::vector<std::string>;

// Generates answers for certificates of `ca` and reads them back. `response` and `basic` keep the
// last answer, so a test can look at more than the statuses, and can see whether anything is left
// over from an earlier call.
struct OcspResponder : testing::Test {
    OcspResponder() { validator.settings.getTrustPointList()->insert(trusted.get()); }

    // A template because the revocations come in several forms: a CRL, a container of CRLs,
    // encoded serials or plain ints.
    template <class Revocations>
    int answer(const std::string& request, const Revocations& revocations, const Identity& signer) {
        return response.generate(bufferOf(request), *ca.certificate, signer.privateKey, *algorithm, *signer.certificate,
                                 *algorithm, &validator, nullptr, revocations);
    }
    /// The status of each single response.
    template <class Revocations>
    std::vector<std::string> statuses(const ZOVASNOcspRequest& request, const Revocations& revocations) {
        EXPECT_EQ(answer(derOf(request), revocations, ca), 0);
        // Decodes the signed bytes, so the statuses are those a client would read. They come in
        // the order of the questions.
        EXPECT_EQ(readInto(basic, zov::asText(response.responseBytes.value.response.bytes())), 0);
        std::vector<std::string> names;
        for (const auto& single : basic.tbsResponseData.responses) {
            names.emplace_back(single.certStatus.getStatusString().view());
        }
        return names;
    }
    std::string statusBy(const std::vector<ZOVASNCertificateList*>& lists) {
        // Does not own its lists, since the callers hold them in smart pointers and would
        // otherwise delete them a second time.
        ZOVASNCRLContainer crls(ZOV_NOT_OWNER);
        for (ZOVASNCertificateList* list : lists) crls.push_back(list);
        return statuses(*requestAbout(leaf, ca), &crls).at(0);
    }

    const Identity ca = makeCa(), secondCa = makeCa("CN=Second CA");
    const Identity leaf = makeLeaf(ca), revoked = makeLeaf(ca, "CN=revoked");
    const Identity delegate = makeLeaf(ca, "CN=Responder", ocspSigningUsage());
    // Declared before the validator, which holds a plain pointer to it.
    const std::unique_ptr<ZOVMemoryDataSource> trusted = sourceHolding({&ca, &secondCa});
    const std::unique_ptr<ZOVASNAlgorithmID> algorithm = algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    ScriptedValidator validator;
    ZOVASNOcspResponse response;
    ZOVASNOcspBasicResponse basic;
};

// One list that names the leaf is enough for "revoked", but "good" needs every entry of the
// issuer's lists to be readable.
TEST_F(OcspResponder, ReadsEveryCrlOfTheIssuer) {
    const auto clean = makeCrl(ca), listing = makeCrl(ca, {&revoked, &leaf}), foreign = makeCrl(secondCa, {&leaf});
    // Swaps the entries in a finished list, which allows contents that `makeCrl` would not
    // produce.
    const auto withEntries = [&](const std::string& entries) {
        auto crl = makeCrl(ca);
        readInto(crl->tbsCertList.revokedCertificates, tlv(0x30, entries));
        return crl;
    };
    // An entry with a BOOLEAN where the serial belongs. It might have meant the leaf, so a clean
    // list beside it does not help.
    const auto broken = withEntries(fromHex("3003 0101ff"));
    // Names the leaf, but with a revocation date an hour ahead, so it is not revoked yet.
    const auto future = withEntries(tlv(0x30, derOf(leaf.tbs().serialNumber) + tlv(0x18, timeIn(3600))));

    EXPECT_EQ(statusBy({}), "unknown");
    EXPECT_EQ(statusBy({foreign.get()}), "unknown");
    EXPECT_EQ(statusBy({foreign.get(), clean.get()}), "good");
    EXPECT_EQ(statusBy({future.get()}), "good");
    EXPECT_EQ(statusBy({clean.get(), broken.get()}), "unknown");
    EXPECT_EQ(statusBy({clean.get(), broken.get(), future.get(), listing.get()}), "revoked");
}

// A list limited in scope can prove a revocation but not its absence. Several limited lists do not
// add up to a complete one either.
TEST_F(OcspResponder, SaysGoodOnlyFromACompleteCrl) {
    const auto scoped = [&](const std::string& point, const std::vector<const Identity*>& listed = {}) {
        return makeCrl(ca, listed, extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, fromHex(point), true));
    };
    const auto delta = [&](const std::vector<const Identity*>& listed) {
        // The content is the number of the base list, here 1. Such a list holds only the changes
        // since then.
        return makeCrl(ca, listed, extensionDer(ZOVASNOID::VALUE_DeltaCRLIndicator, fromHex("020101"), true));
    };
    const auto complete = makeCrl(ca), emptyDelta = delta({}), listingDelta = delta({&leaf});
    const auto caOnly = scoped("3003 8201ff"), attributesOnly = scoped("3003 8501ff");
    const auto someReasons = scoped("3004 83020640"), usersOnly = scoped("3003 8101ff");
    const auto caOnlyListing = scoped("3003 8201ff", {&leaf});
    const struct {
        const char* what;
        std::vector<ZOVASNCertificateList*> lists;
        const char* status;
    } cases[] = {
        {"a delta alone", {emptyDelta.get()}, "unknown"},
        {"CA certificates only", {caOnly.get()}, "unknown"},
        {"attribute certificates only", {attributesOnly.get()}, "unknown"},
        {"some reasons only", {someReasons.get()}, "unknown"},
        {"all of those", {emptyDelta.get(), caOnly.get(), attributesOnly.get(), someReasons.get()}, "unknown"},
        {"a delta beside its base", {emptyDelta.get(), complete.get()}, "good"},
        {"user certificates only", {usersOnly.get()}, "good"},
        {"a delta that lists it", {listingDelta.get()}, "revoked"},
        {"a partial list that lists it", {caOnlyListing.get()}, "revoked"},
    };
    for (const auto& c : cases) EXPECT_EQ(statusBy(c.lists), c.status) << c.what;
}

// The answer may not outlast the lists it rests on, so its next update is the earliest among those
// still current.
TEST_F(OcspResponder, GoodLastsUntilTheFirstCurrentCrlIsDue) {
    const auto current = makeCrl(ca), replaced = makeCrl(ca);
    // Two days back, this list is out of date. If it counted, its next update would be the
    // earliest of the three.
    replaced->tbsCertList.thisUpdate.add_hours(-48);
    replaced->tbsCertList.nextUpdate.add_hours(-48);
    const auto partition =
        makeCrl(ca, {}, extensionDer(ZOVASNOID::VALUE_IssuingDistributionPoint, fromHex("30038101ff")));
    // One hour earlier than the full list, so this one sets the limit.
    partition->tbsCertList.thisUpdate.add_hours(-1);
    partition->tbsCertList.nextUpdate.add_hours(-1);

    ASSERT_EQ(statusBy({replaced.get(), current.get(), partition.get()}), "good");
    ZOVASNGeneralizedTime expected;
    // Converted to the time type that OCSP uses, so that the two encodings can be compared.
    partition->tbsCertList.nextUpdate.get_value(expected);
    EXPECT_EQ(derOf(basic.tbsResponseData.responses[0]->nextUpdate.value), derOf(expected));
}

// In turn: the leaf, the revoked one with MD5 hashes, a certificate of another CA, the leaf under
// a namesake with another key, and the leaf with a wrong hash algorithm.
TEST_F(OcspResponder, AnswersEachQuestionFromAListOfSerials) {
    ZOVASNOcspRequest request;
    addQuestion(request, leaf, ca);
    addQuestion(request, revoked, ca, ZOVASNOID::VALUE_MD5DigestAlgorithm);
    addQuestion(request, makeLeaf(secondCa), secondCa);
    addQuestion(request, leaf, makeCa());
    addQuestion(request, leaf, ca);
    // Changed after the hashes were computed, so they no longer fit the algorithm named and the
    // issuer is not recognised.
    request.tbsRequest.requestList[4]->reqCert.hashAlgorithm.algorithm.set_value(
        ZOVASNOID::VALUE_SHA256DigestAlgorithm);
    EXPECT_EQ(statuses(request, std::vector{bufferOf(derOf(revoked.tbs().serialNumber))}),
              (Texts{"good", "revoked", "unknown", "unknown", "unknown"}));
    request.tbsRequest.requestList[0]->reqCert.serialNumber.set_value(200L);
    EXPECT_EQ(statuses(request, std::vector{5, 200}).at(0), "revoked");
    EXPECT_EQ(statuses(request, std::vector<int>()).at(0), "good");
    EXPECT_EQ(basic.certs.value.size(), 1u);
}

// Serials are compared by value: 00c8 and 0000c8 are both 200, fb and fffffb both -5. But 00fb is
// 251, so stripping the zero without regard to the sign would wrongly match it with -5.
TEST_F(OcspResponder, PaddingASerialDoesNotMakeItGood) {
    const auto request = requestAbout(leaf, ca);
    const std::vector revokedSerials{bufferOf(fromHex("0202 00c8")), bufferOf(fromHex("0201 fb")),
                                     bufferOf(fromHex("0202 0007")), bufferOf(fromHex("0202 007f"))};
    const std::pair<const char*, const char*> cases[] = {
        {"0203 0000c8", "revoked"}, {"0203 fffffb", "revoked"}, {"0202 0007", "revoked"}, {"0201 07", "revoked"},
        {"0201 7f", "revoked"},     {"0202 00fb", "good"},      {"0202 0008", "good"},    {"0202 00ff", "good"}};
    for (const auto& [serial, status] : cases) {
        ASSERT_EQ(readInto(request->tbsRequest.requestList[0]->reqCert.serialNumber, fromHex(serial)), 0);
        EXPECT_EQ(statuses(*request, revokedSerials).at(0), status) << serial;
    }
}

// A list that pads the serial number revokes the certificate, as in path validation, also where an entry after it
// keeps the list from being indexed.
TEST_F(OcspResponder, ReadsAPaddedSerialInAListAsPathValidationDoes) {
    // The bytes of the value alone, without tag and length, so that zeros can be put in front.
    const std::string serial(zov::asText(leaf.tbs().serialNumber.bytes()));
    const auto entryOf = [&](const std::string& written) {
        return tlv(0x30, tlv(0x02, written) + tlv(0x18, timeIn(-60)));
    };
    const std::string broken = fromHex("3003 0101ff");
    std::string other = serial;
    // Flips the lowest bit, which gives a serial of the same length that differs from the leaf's.
    other.back() ^= 1;
    const std::pair<std::string, const char*> cases[] = {
        {entryOf('\0' + serial), "revoked"},
        {entryOf(std::string(2, '\0') + serial) + broken, "revoked"},
        {entryOf('\0' + other) + entryOf(serial), "revoked"},
        {entryOf('\0' + other), "good"},
        {entryOf('\0' + other) + broken, "unknown"},
    };
    for (const auto& [entries, status] : cases) {
        const auto crl = makeCrl(ca);
        // Succeeds even with the broken entry, so the damage shows only when the entries are
        // looked at.
        ASSERT_EQ(readInto(crl->tbsCertList.revokedCertificates, tlv(0x30, entries)), 0);
        EXPECT_EQ(statusBy({crl.get()}), status) << toHex(entries);
    }
}

TEST_F(OcspResponder, ARefusalOrFailureKeepsNothingOfTheLastAnswer) {
    const std::string good = derOf(*requestAbout(leaf, ca));
    const auto v2 = requestAbout(leaf, ca);
    v2->tbsRequest.version.value.set_value(1L);
    // No request at all, an empty one, one without questions, and one of version v2, which is
    // written as 1.
    for (const std::string& bad : {std::string("junk"), std::string(), fromHex("3004 3002 3000"), derOf(*v2)}) {
        ASSERT_EQ(answer(good, std::vector{1}, ca), 0);
        // A refusal is an answer in its own right, so the call succeeds. The bytes hold the status
        // malformedRequest (1) and nothing after it.
        EXPECT_EQ(answer(bad, std::vector{1}, ca), 0);
        EXPECT_EQ(toHex(derOf(response)), "30030a0101");
    }
    ASSERT_EQ(answer(good, std::vector{1}, ca), 0);
    // Here the list of serials is at fault, not the request, so the call throws, and the previous
    // good answer must be gone as well.
    EXPECT_THROW(answer(good, std::vector{bufferOf("no INTEGER")}, ca), ZOVASNException);
    EXPECT_FALSE(response.responseBytes.value.is_present());
}

TEST_F(OcspResponder, OpenSslVerifiesOurAnswers) {
    const TempDir dir;
    dir.write("ca.pem", ca.pem());
    dir.write("good.pem", leaf.pem());
    dir.write("revoked.pem", revoked.pem());
    const auto crl = makeCrl(ca, {&revoked});
    // The command is given only the CA, so for the delegate it depends on the certificate sent in
    // the response.
    for (const Identity* signer : {&ca, &delegate}) {
        const HttpServer server(HttpServer::Responder([&](const HttpRequest& request) {
            answer(request.body, crl.get(), *signer);
            return httpReply(derOf(response), "Content-Type: application/ocsp-response\r\n");
        }));
        const std::string text =
            dir.run("openssl ocsp -CAfile ca.pem -issuer ca.pem -cert good.pem -cert revoked.pem -url " + server.url() +
                    " 2>&1");
        for (const char* part : {"Response verify OK", "good.pem: good", "revoked.pem: revoked"}) {
            EXPECT_TRUE(mentions(text, part));
        }
        // The command sends a nonce by default and warns when the answer lacks it, so this also
        // covers the echo of the nonce.
        EXPECT_FALSE(mentions(text, "WARNING")) << text;
    }
}

}  // namespace
}  // namespace zovtest
