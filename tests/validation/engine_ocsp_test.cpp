// Revocation by OCSP from end to end: the engine, the manager, the client and a responder on loopback.
#include "support/forging.h"
#include "support/http_server.h"

#include <zov/ocsp/zovocspcache.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace zovtest;

// These tests run whole validations with OCSP on and judge them by the verdict, and often by how
// many requests reached the loopback server. The helpers above the tests set up the engine and
// forge the certificates and responses. The first test asks a real openssl responder, while the
// others serve fixed replies over HTTP. Where a case needs a CRL, it is given to the engine beside
// OCSP, so that the verdict shows which of the two was used.
constexpr int kRevoked = ZOVVAL_ERR_REVOKED_CERT, kUnknown = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;

/// An empty `url` means the responders that the certificates name.
void useOcsp(const Engine& engine, const std::string& url, bool viaPost = true) {
    ZOVVALMethod::OBJECT& settings = engine.settings();
    settings.revocationChecking = true;
    settings.ocspClient = std::make_unique<ZOVOcspClient>(100'000, viaPost, false, 30, 30, false);
    settings.ocspResponderURL = bufferOf(url);
    // The responder comes either from the settings or from the certificates, never from both, so a
    // test knows which way a request went.
    settings.ocspUseAIA = url.empty();
}

/// A line of the `openssl ca` database.
std::string indexRow(const std::string& start, const Identity& who) {
    // The database holds serials as upper-case hex in whole octets. DER puts a zero octet before a
    // serial whose top bit is set, so "00A1" must become "A1", while "0A" keeps its zero because
    // digits go in pairs.
    std::string serial = toHex(zov::asText(who.tbs().serialNumber.bytes()));
    std::transform(serial.begin(), serial.end(), serial.begin(), zov::toUpperAscii);
    while (serial.starts_with("00")) serial.erase(0, 2);
    // `start` brings the status, the expiry and the revocation date. The date's column must be
    // there even when empty, which is why the row of a valid certificate starts with a text that
    // ends in a tab.
    return start + "\t" + serial + "\tunknown\t/CN=" + serial + "\n";
}

class EngineOcsp : public testing::Test {
protected:
    Identity responder(const Identity& issuer, const std::string& extensions) const {
        return makeLeaf(issuer, "CN=Responder", extensions);
    }
    // The answer names `ca` as the subject's issuer whoever signs it, so a signer from elsewhere
    // is the only thing wrong with such a response.
    std::string goodFrom(const Identity& signer, const Identity& subject, const std::string& extensions = "") const {
        return ocspResponse(signer, singleResponse(subject, ca, kOcspGood),
                            {.certs = signer.der(), .extensions = extensions});
    }

    // Declared before the other two, which are issued by it when the fixture is built.
    const Identity ca = makeCa();
    const Identity leaf = makeLeaf(ca);
    const Identity delegate = responder(ca, ocspSigningUsage() + ocspNoCheck());
};

TEST_F(EngineOcsp, OpenSslsResponderDecides) {
    for (const Identity* signer : {&ca, &delegate}) {
        // The port is settled before anything is issued, since the leaves carry the responder's
        // URL.
        const int port = freePort();
        const std::string url = "http://127.0.0.1:" + std::to_string(port);
        const auto issue = [&] { return makeLeaf(ca, "CN=leaf", ocspResponders({url})); };
        const Identity good = issue(), revoked = issue(), unlisted = issue();
        const TempDir dir;
        // `unlisted` is left out on purpose, so that the responder answers "unknown" for it.
        dir.write("index", indexRow("V\t491231000000Z\t", good) + indexRow("R\t491231000000Z\t200101000000Z", revoked));
        dir.write("ca.pem", ca.pem());
        dir.write("signer.pem", signer->pem() + pemOf("PRIVATE KEY", signer->keyDer()));
        // `exec` puts openssl in the shell's place, so the started process is the responder
        // itself.
        const ServerProcess server("cd " + dir.path() + " && exec openssl ocsp -index index -CA ca.pem " +
                                       "-rsigner signer.pem -nmin 60 -ignore_err -port " + std::to_string(port) +
                                       " >log 2>&1",
                                   port);

        for (const bool post : {true, false}) {
            for (const bool aia : {false, true}) {
                SCOPED_TRACE(testing::Message() << "POST " << post << ", AIA " << aia);
                const Engine engine({ca.der()});
                useOcsp(engine, aia ? "" : url, post);
                ZOVVALMethod::OBJECT& settings = engine.settings();
                settings.ocspSendNonce = settings.ocspCheckNonce = true;
                EXPECT_EQ(engine.validate(good.der()), 0) << dir.read("log");
                EXPECT_EQ(engine.validate(revoked.der()), kRevoked);
                // The order matters: a good and a revoked answer must leave this list empty before
                // the unlisted leaf fills it.
                EXPECT_TRUE(settings.unknownRevocationSubjectNames.empty());
                EXPECT_EQ(engine.validate(unlisted.der()), kUnknown);
                EXPECT_FALSE(settings.unknownRevocationSubjectNames.empty());
                // Shows that the responder's own "unknown" led to the verdict, and not a request
                // that failed.
                EXPECT_NE(settings.eventLog.view().find("OCSP_RSP_STATUS_UNKNOWN_CHOICE"), ZOVString::npos);
            }
        }
    }
}

TEST_F(EngineOcsp, NoForgedResponsePassesEvenOnASecondCheck) {
    const Identity otherCa = makeCa("CN=Other");
    // Neither has the no-check extension, so their own status has to be found. The CRL below lists
    // only `revoked`.
    const Identity checked = responder(ca, ocspSigningUsage()), revoked = responder(ca, ocspSigningUsage());
    const Identity foreign = responder(otherCa, ocspSigningUsage() + ocspNoCheck());
    const std::string crl = crlBy(ca, {.entries = entryFor(revoked)});
    // The replies are made before any request, so this nonce cannot match the one that the engine
    // sends.
    const std::string oldNonce = extensionDer(ZOVASNOID::VALUE_PKIX_AD_OCSP_nonce, tlv(0x04, "12345678"));

    // A null `subject` stands for the fixture's leaf.
    const struct {
        const char* what;
        std::string response;
        int expected;
        const Identity* subject = nullptr;
        bool withNonce = false;
    } kCases[] = {
        {"genuine", goodFrom(ca, leaf), 0},
        {"a delegate that its CA's CRL clears", goodFrom(checked, leaf), 0},
        {"a bad signature", goodFrom(makeCa(), leaf), kUnknown},
        {"a signer without the usage", goodFrom(responder(ca, ocspNoCheck()), leaf), kUnknown},
        {"a signer of another trusted CA", goodFrom(foreign, leaf), kUnknown},
        {"a revoked signer", goodFrom(revoked, leaf), kUnknown},
        {"the subject itself", goodFrom(delegate, delegate), kUnknown, &delegate},
        {"another serial", goodFrom(ca, delegate), kUnknown},
        {"stale", ocspResponse(ca, singleResponse(leaf, ca, kOcspGood, timeIn(-30))), ZOVVAL_ERR_OCSP_OLDBUTGOOD},
        {"a replay", goodFrom(ca, leaf, oldNonce), ZOVVAL_ERR_OCSP_BAD_NONCE, nullptr, true},
        {"a replay without a nonce", goodFrom(ca, leaf), ZOVVAL_ERR_OCSP_MISSING_NONCE, nullptr, true},
        {"no response at all", "<html>", kUnknown},
    };
    for (const auto& each : kCases) {
        const HttpServer server(httpReply(each.response));
        // One cache for each row, declared before the engine that points to it so that it outlives
        // it.
        ZOVOcspCache cache(32);
        const Engine engine({ca.der(), otherCa.der()}, {}, {crl});
        useOcsp(engine, server.url());
        engine.settings().ocspCache = &cache;
        engine.settings().ocspSendNonce = engine.settings().ocspCheckNonce = each.withNonce;
        for (int check = 0; check < 2; ++check) {
            // What a peer offers is never a local signer.
            EXPECT_EQ(engine.validate((each.subject ? *each.subject : leaf).der(), {foreign.der()}), each.expected)
                << each.what;
        }
        // An accepted response is kept, so the second check sends no request. A refused one must
        // not be kept, so the server is asked again.
        EXPECT_EQ(server.requests().size(), each.expected == 0 ? 1U : 2U) << each.what;
    }
}

TEST_F(EngineOcsp, RespondersThatVouchForEachOtherEndQuickly) {
    // Starts without a reply, because its URL must be in the certificates before the response
    // about them can be made.
    HttpServer server("");
    const std::string asksThisServer = ocspResponders({server.url()});
    const Identity subject = makeLeaf(ca, "CN=leaf", asksThisServer);
    const Identity first = responder(ca, ocspSigningUsage() + asksThisServer);
    // Any number of certificates for one key, each of which the response clears.
    std::string singles = singleResponse(subject, ca, kOcspGood), certificates;
    for (int i = 0; i < 6; ++i) {
        // Sharing the key of `first`, each twin fits the response's signature, and each needs its
        // own status from the same server.
        const Identity twin = makeIdentity("CN=Responder", &ca, ocspSigningUsage() + asksThisServer, keysOf(first));
        singles += singleResponse(twin, ca, kOcspGood);
        certificates += twin.der();
    }
    server.setReply(httpReply(ocspResponse(first, singles, {.certs = certificates})));

    const Engine engine({ca.der()});
    useOcsp(engine, "");
    EXPECT_EQ(engine.validate(subject.der()), kUnknown);
    // Refusing only repeats would not be enough: six twins can follow one another in 6 + 30 + 120
    // + 360 + 720 + 720 = 1956 ways.
    EXPECT_LT(server.requests().size(), 512U);
}

TEST_F(EngineOcsp, AnEndlessListOfRespondersIsNotWorkedThrough) {
    const HttpServer server(httpReply("no response"));
    const Engine engine({ca.der()});
    useOcsp(engine, "");
    // Each of the 200 entries leads to a reply that is no OCSP response, so none of them ends the
    // search by succeeding.
    EXPECT_EQ(engine.validate(makeLeaf(ca, "CN=leaf", ocspResponders(std::vector(200, server.url()))).der()), kUnknown);
    EXPECT_LE(server.requests().size(), 64U);
}

TEST_F(EngineOcsp, WithoutBothAClientAndAResponderTheCrlsDecide) {
    const HttpServer server(httpReply(goodFrom(ca, leaf)));
    // The CRL revokes the leaf that the server calls good, so the verdict tells which one decided.
    const Engine engine({ca.der()}, {}, {crlBy(ca, {.entries = entryFor(leaf)})});
    useOcsp(engine, server.url());
    // OCSP is fully set up here, yet the count at the end is zero: an expired certificate is
    // refused without asking the responder.
    EXPECT_EQ(engine.validate(endingAt(timeIn(-60), leaf, ca)), ZOVVAL_ERR_CERT_EXPIRED);

    engine.settings().ocspResponderURL.clear();
    EXPECT_EQ(engine.validate(leaf.der()), kRevoked);
    // Brings the URL back, so that the missing client is the only difference in the next check.
    useOcsp(engine, server.url());
    engine.settings().ocspClient.reset();
    EXPECT_EQ(engine.validate(leaf.der()), kRevoked);
    EXPECT_EQ(server.requests().size(), 0U);
}

}  // namespace
