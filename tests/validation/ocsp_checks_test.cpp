// Genuine and forged OCSP responses, through the manager with its cache on.

#include "http/client.h"
#include "support/expect.h"
#include "support/ocsp_messages.h"
#include "support/scripted_validator.h"
#include "support/trace.h"

#include <zov/ocsp/zovocspcache.h>
#include <zov/validation/zovocspmanager.h>

#include <map>

namespace zovtest {
namespace {

using Texts = std::vector<std::string>;

// The three verdicts that most tests expect. Undetermined is the one that lets the manager go on
// to its other road, while revoked and mismatch are final.
constexpr int kRevoked = ZOVVAL_ERR_REVOKED_CERT;
constexpr int kUndetermined = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;
constexpr int kMismatch = ZOVVAL_ERR_SIGNATURE_MISMATCH;
// What the scripted agent returns for an address without a reply. It must not be 0, and it turns
// up again unchanged in `ocspLastResult`.
constexpr int kUnreachable = 7;
constexpr char kConfigured[] = "http://configured/", kFirst[] = "http://first/", kSecond[] = "http://second/";

std::string nonceExtension(std::string_view nonce) {
    return extensionDer(ZOVASNOID::VALUE_PKIX_AD_OCSP_nonce, tlv(0x04, nonce));
}

// Runs the manager without a network. The agent records each address, decodes the request and
// answers from `replies`, so a test sets the replies and settings, calls `check` or `verdictOn`,
// and then looks at `asked`, `lastRequest` or `raw`.
struct OcspCheck : testing::Test {
    OcspCheck() {
        const auto agent = agentThat([this](const ZOVCURLAgent& self) {
            // Recorded before the lookup, so that `asked` also lists the addresses that give no
            // answer.
            asked.emplace_back(self.url.view());
            lastByPost = self.isPost;
            // Decoded before the reply is made, because a reply function may build its answer from
            // this request, as the nonce test does.
            readInto(lastRequest, self.body.view());
            const auto reply = replies.find(asked.back());
            if (reply == replies.end()) return kUnreachable;
            self.response = reply->second();
            return 0;
        });
        settings.ocspClient = std::make_unique<ZOVOcspClient>(agent, kNoCurl, 100'000, true, false, 30, 30, false);
        settings.ocspResponderURL = bufferOf(kConfigured);
        settings.ocspCache = &cache;
    }

    // Replaces an earlier reply for the same address. The reply is held as a function, so that
    // other tests can put in one that computes its answer or throws.
    void serve(const std::string& url, const std::string& reply) {
        replies[url] = [reply] { return reply; };
    }
    // Empties `asked` first, so it lists the addresses of this one check. The cache is left alone:
    // an answer taken from it leaves `asked` empty.
    int check(const Identity& subject) {
        asked.clear();
        return ZOVOCSPManager{&validator}.validateNotRevoked(*subject.certificate, *ca.certificate, &raw, nullptr);
    }
    /// The verdict on a reply of the configured responder, which a second check must repeat.
    int verdictOn(const std::string& reply, const Identity& subject) {
        // Without this, the first check could be answered by what an earlier call left in the
        // cache, and the new reply would never be read.
        cache.reset();
        serve(kConfigured, reply);
        const int verdict = check(subject);
        EXPECT_EQ(check(subject), verdict) << "on the second check";
        return verdict;
    }
    int verdictOn(const std::string& reply) { return verdictOn(reply, leaf); }
    // One answer about the leaf, to be put unsigned into a response. By default its next update is
    // an hour ahead, so it counts as fresh.
    std::string says(const std::string& status, const std::string& nextUpdate = timeIn(3600)) const {
        return singleResponse(leaf, ca, status, nextUpdate);
    }
    // The signer's own certificate travels with the response, so the manager can find a delegate's
    // key without a certificate source.
    std::string goodFrom(const Identity& signer) const {
        return ocspResponse(signer, says(kOcspGood), {.certs = signer.der()});
    }

    const Identity ca = makeCa();
    // The order of the two addresses matters, since tests compare it with `asked`. They are asked
    // only once `ocspUseAIA` is set.
    const Identity leaf = makeLeaf(ca, "CN=leaf", ocspResponders({kFirst, kSecond}));
    const Identity delegate = makeLeaf(ca, "CN=Responder", ocspSigningUsage());
    // Declared before the validator, whose settings point to it, so that it is destroyed after
    // them.
    ZOVOcspCache cache{32};
    ScriptedValidator validator;
    ZOVVALMethod::OBJECT& settings = validator.settings;

    std::map<std::string, std::function<std::string()>> replies;
    std::vector<std::string> asked;
    ZOVASNOcspRequest lastRequest;
    bool lastByPost = false;
    ZOVBuffer raw;
};

// Every reply is checked twice by `verdictOn`, so a verdict must be the same whether or not the
// cache has seen the reply.
TEST_F(OcspCheck, EachKindOfResponseHasItsVerdict) {
    const Identity otherCa = makeCa();
    const std::string anyUsage = extensionDer(ZOVASNOID::VALUE_ExtendedKeyUsage, fromHex("3006 0604551d2500"));
    const std::string good = says(kOcspGood), stale = timeIn(-60);
    // Turns a signed "unknown" into "good". The 0x18 is the tag of the time that follows the
    // status, which keeps the search from hitting the same two bytes elsewhere. Both statuses are
    // two bytes long, so all lengths still fit and only the signature is wrong.
    std::string flipped = ocspResponse(ca, says(kOcspUnknown));
    flipped.replace(flipped.find(kOcspUnknown + "\x18"), 2, kOcspGood);
    const auto byCa = [&](const std::string& singles) { return ocspResponse(ca, singles); };
    // Zones count: an hour ago on a clock at -0200 is an hour ahead in UTC, thus fresh, and an
    // hour ahead at +0200 is an hour ago, thus stale. A time without a zone, or on 31 February,
    // counts as stale however far ahead it lies. Among several fresh answers about the leaf, one
    // "good" does not outweigh a "revoked" or an "unknown", in either order for "revoked".
    const struct {
        const char* what;
        std::string reply;
        int verdict;
    } cases[] = {
        {"good", byCa(good), 0},
        {"revoked", byCa(says(kOcspRevoked)), kRevoked},
        {"unknown", byCa(says(kOcspUnknown)), kUndetermined},
        {"from a delegate", goodFrom(delegate), 0},
        {"v1 written out", ocspResponse(ca, good, {.version = fromHex("a003 020100")}), 0},
        {"no nextUpdate", byCa(says(kOcspGood, "")), 0},
        {"stale, then fresh", byCa(says(kOcspRevoked, stale) + good), 0},
        {"twice good", byCa(good + good), 0},
        {"fresh in the west", byCa(says(kOcspGood, timeIn(-3600, "-0200"))), 0},

        {"changed after signing", flipped, kMismatch},
        {"a stranger beside a delegate", ocspResponse(otherCa, good, {.certs = delegate.der()}), kMismatch},
        {"a signer without the usage", goodFrom(makeLeaf(ca, "CN=Plain")), kMismatch},
        {"a signer with any usage", goodFrom(makeLeaf(ca, "CN=Any", anyUsage)), kMismatch},
        {"a namesake's delegate", goodFrom(makeLeaf(otherCa, "CN=Responder", ocspSigningUsage())), kMismatch},
        {"a namesake of the CA", goodFrom(otherCa), kMismatch},
        {"good, then revoked", byCa(good + says(kOcspRevoked)), kRevoked},
        {"revoked, then good", byCa(says(kOcspRevoked) + good), kRevoked},
        {"good, then unknown", byCa(good + says(kOcspUnknown)), kUndetermined},
        {"stale: good, then revoked", byCa(says(kOcspGood, stale) + says(kOcspRevoked, stale)),
         ZOVVAL_ERR_OCSP_OLDBUTREVOKED},
        {"another serial", byCa(singleResponse(delegate, ca, kOcspGood)), kUndetermined},
        {"another issuer key", byCa(singleResponse(leaf, otherCa, kOcspGood)), kUndetermined},
        {"no answer", byCa(""), kUndetermined},
        {"stale", byCa(says(kOcspGood, stale)), ZOVVAL_ERR_OCSP_OLDBUTGOOD},
        {"stale and revoked", byCa(says(kOcspRevoked, stale)), ZOVVAL_ERR_OCSP_OLDBUTREVOKED},
        {"stale with a fraction", byCa(says(kOcspGood, timeIn(-60, ".5Z"))), ZOVVAL_ERR_OCSP_OLDBUTGOOD},
        {"stale in the east", byCa(says(kOcspGood, timeIn(3600, "+0200"))), ZOVVAL_ERR_OCSP_OLDBUTGOOD},
        {"no zone", byCa(says(kOcspGood, timeIn(999'999, ""))), ZOVVAL_ERR_OCSP_OLDBUTGOOD},
        {"no such day", byCa(says(kOcspGood, "29990231000000Z")), ZOVVAL_ERR_OCSP_OLDBUTGOOD},
        {"v2", ocspResponse(ca, good, {.version = fromHex("a003 020101")}), ASN_INVALID_VALUE},
        {"tryLater", fromHex("3003 0a0103"), kUndetermined},
        {"an undefined status", fromHex("3003 0a0104"), ZOVVAL_ERR_OCSP_UNKNOWNRESPONSE},
        {"success and nothing else", fromHex("3003 0a0100"), ASN_INVALID_VALUE},
        {"another type", readFile(vectorPath("x509/ocsp/resp-response-type-unknown-oid.der")), kUndetermined},
        {"a web page", "<html>", kUndetermined},
        {"nothing", "", kUndetermined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(verdictOn(c.reply), c.verdict);
    }
    for (const char* info : {"OCSP_RSP_STATUS_UNKNOWN_CHOICE", "UNKNOWNRESPONSE", "badresponse"}) {
        EXPECT_TRUE(mentions(settings.eventLog.c_str(), info));
    }
    // The response is good and signed by the CA, but the request holds no question, so nothing in
    // it answers one.
    EXPECT_EQ(decodedResponse(byCa(good))
                  ->validateNotRevoked(ZOVASNOcspRequest(), *leaf.certificate, *ca.certificate, &validator, nullptr),
              kUndetermined);
}

// A response without a next update is accepted, so a damaged one that was merely skipped would
// make the answer good for ever.
TEST_F(OcspCheck, AMalformedNextUpdateIsNotAMissingOne) {
    // The fields that come before the next update: certificate ID, status and the time of this
    // update, a minute ago.
    const std::string start =
        derOf(requestAbout(leaf, ca)->tbsRequest.requestList[0]->reqCert) + kOcspGood + tlv(0x18, timeIn(-60));
    // The proper form is a GeneralizedTime (0x18) inside an explicit tag 0xA0. In turn: an empty
    // wrapper, an empty time, a UTCTime, a primitive tag, no wrapper, and a well-formed wrapper
    // around a time with a fraction that passed 30 seconds ago.
    for (const std::string& nextUpdate :
         {tlv(0xA0, ""), tlv(0xA0, tlv(0x18, "")), tlv(0xA0, tlv(0x17, "200101000000Z")), tlv(0x80, timeIn(-30)),
          tlv(0x18, timeIn(-30)), tlv(0xA0, tlv(0x18, timeIn(-30, ".123456Z")))}) {
        // The error may differ between the forms, so the test asks only that none of them is
        // accepted.
        EXPECT_NE(verdictOn(ocspResponse(ca, tlv(0x30, start + nextUpdate))), 0) << toHex(nextUpdate);
    }
}

TEST_F(OcspCheck, RepeatsOfADelegateDoNotMultiplyTheWork) {
    // Signed by a stranger with the CA's name, so that no key at hand fits and each candidate is
    // tried.
    const auto response = decodedResponse(
        ocspResponse(makeCa(), says(kOcspGood), {.certs = delegate.der() + delegate.der() + delegate.der()}));
    // Started after the response is built, so that only the work of the check is counted.
    TraceCapture trace;
    EXPECT_EQ(
        response->validateNotRevoked(*requestAbout(leaf, ca), *leaf.certificate, *ca.certificate, &validator, nullptr),
        kMismatch);
    const Texts texts = trace.texts();
    // A check for each of the three copies would bring the count to 4.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "trying BER encoding on the default value"), 2)
        << "one failed check with the delegate's key, and one with the issuer's";
}

TEST_F(OcspCheck, AnIncludedCertificateThatCannotBeEncodedIsPassedOver) {
    // An identifier of two arcs can be read but not written.
    const std::string algorithm = fromHex("0608 2A8648CE3D040302 0500");
    std::string odd = delegate.der();
    // The replacement is as long as what it replaces: 3 bytes of identifier and 9 of padding for
    // 12 bytes. The lengths around it therefore still hold, and the certificate can be read.
    odd.replace(odd.find(algorithm), algorithm.size(), fromHex("0601 2A") + tlv(0x04, "padding"));
    // The odd certificate comes first, so the good one is reached only if the search goes on after
    // the failure.
    EXPECT_EQ(verdictOn(ocspResponse(delegate, says(kOcspGood), {.certs = odd + delegate.der()})), 0);
    EXPECT_EQ(verdictOn(ocspResponse(delegate, says(kOcspGood), {.certs = odd})), kMismatch);
}

// A verdict about the revocation of the responder must not be taken for one about the leaf, so it
// becomes undetermined. Other errors, such as expiry, come through unchanged.
TEST_F(OcspCheck, AResponderThatIsNotValidDecidesNothing) {
    const auto held = sourceHolding({&delegate});
    const std::pair<int, int> cases[] = {{kRevoked, kUndetermined},
                                         {ZOVVAL_ERR_OCSP_OLDBUTGOOD, kUndetermined},
                                         {ZOVVAL_ERR_OCSP_OLDBUTREVOKED, kUndetermined},
                                         {ZOVVAL_ERR_CERT_EXPIRED, ZOVVAL_ERR_CERT_EXPIRED}};
    for (const auto& c : cases) {
        validator.script = ScriptedValidator(c.first).script;
        // With no source, the delegate is found only in the response. The second reply leaves the
        // certificate out, so there it must come from the source.
        settings.getCertDSList()->clear();
        EXPECT_EQ(verdictOn(goodFrom(delegate)), c.second);
        settings.getCertDSList()->insert(held.get());
        EXPECT_EQ(verdictOn(ocspResponse(delegate, says(kOcspGood))), c.second);
    }
}

// The delegate may sign for this CA, yet an answer about its own certificate is refused, whichever
// way that certificate is spelled.
TEST_F(OcspCheck, AResponderCannotAnswerForItself) {
    const auto held = sourceHolding({&delegate});
    settings.getCertDSList()->insert(held.get());
    const std::string good = singleResponse(delegate, ca, kOcspGood);
    EXPECT_EQ(verdictOn(ocspResponse(delegate, good, {.certs = delegate.der()}), delegate), kMismatch);

    // The same certificate under a second valid signature.
    ZOVASNx509Certificate twin;
    // The signed part stays the same and only the signature is new, so comparing whole encodings
    // would take the twin for a different certificate.
    ZOVASNUtility::asncpy(twin, *delegate.certificate);
    ZOVKRYUtility::signData(ca.privateKey, twin.signatureAlgorithm, viewOf(derOf(twin.tbsCertificate)),
                            twin.signatureValue, nullptr);
    EXPECT_EQ(verdictOn(ocspResponse(delegate, good, {.certs = derOf(twin)}), delegate), kMismatch);

    // And with a length in its signed part written the long way.
    const std::string serial = derOf(delegate.tbs().serialNumber), signedPart = derOf(delegate.tbs());
    // Starts at the version field, which drops the outer header of the signed part. `tlv` writes a
    // new one below, with the length after the insertion.
    std::string fields = signedPart.substr(signedPart.find(fromHex("a003 020102")));
    // Goes in between tag and length of the serial: 02 08 would become 02 81 08, the same length
    // in the long form. The value is unchanged, but the bytes are no longer DER.
    fields.insert(fields.find(serial) + 1, "\x81");
    const std::string respelled = tlv(0x30, tlv(0x30, fields) + derOf(delegate.certificate->signatureAlgorithm) +
                                                derOf(delegate.certificate->signatureValue));
    EXPECT_NE(verdictOn(ocspResponse(delegate, good, {.certs = respelled}), delegate), 0);
}

// To clear A one must ask the second address, whose answer B signs, and to clear B the first,
// whose answer A signs. Followed blindly this never ends, and the three copies of each certificate
// would triple the work at every step.
TEST_F(OcspCheck, RespondersThatVouchForEachOtherAreRefusedQuickly) {
    const Identity a = makeLeaf(ca, "CN=A", ocspSigningUsage() + ocspResponders({kSecond}));
    const Identity b = makeLeaf(ca, "CN=B", ocspSigningUsage() + ocspResponders({kFirst}));
    serve(kFirst, ocspResponse(a, singleResponse(b, ca, kOcspGood), {.certs = a.der() + a.der() + a.der()}));
    serve(kSecond, ocspResponse(b, singleResponse(a, ca, kOcspGood), {.certs = b.der() + b.der() + b.der()}));
    settings.ocspUseAIA = true;
    // Gives each responder a real revocation check through a manager on the nested validator,
    // which is what closes the circle.
    validator.script = [&](ScriptedValidator& nested, const ZOVASNx509Certificate& responder) {
        return ZOVOCSPManager{&nested}.validateNotRevoked(responder, *ca.certificate, nullptr, nullptr);
    };
    EXPECT_EQ(verdictOn(goodFrom(a)), kUndetermined);
    // `asked` covers the second check alone. The configured address appears in it once, so the
    // undetermined result was not cached, and the nested checks did not go there.
    EXPECT_LT(asked.size(), 20u);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), kConfigured), 1);
}

TEST_F(OcspCheck, OnlyNoCheckSparesAResponderItsRevocationCheck) {
    settings.ocspUseAIA = true;
    // Fails as long as the nested settings still want revocation checked in either way, so a
    // verdict of 0 shows that both were switched off.
    validator.script = [](ScriptedValidator& nested, auto&) {
        return nested.settings.revocationChecking || nested.settings.ocspUseAIA ? ZOVVAL_ERR_FAILED : 0;
    };
    EXPECT_EQ(verdictOn(goodFrom(makeLeaf(ca, "CN=Spared", ocspSigningUsage() + ocspNoCheck()))), 0);
    EXPECT_EQ(verdictOn(goodFrom(delegate)), ZOVVAL_ERR_FAILED);
}

// None of these signers is issued by the leaf's CA, and the responses carry no certificates. The
// signer must be found among the trust points and sources by the name or key hash in the response.
TEST_F(OcspCheck, LocallyTrustedSignersAreFoundByNameOrKey) {
    const Identity root = makeCa("CN=Local Root"), signer = makeLeaf(root, "CN=Signer", ocspSigningUsage());
    const Identity plain = makeLeaf(root, "CN=Plain");
    const auto roots = sourceHolding({&root}), others = sourceHolding({&plain, &signer});
    settings.getTrustPointList()->insert(roots.get());
    settings.getCertDSList()->insert(others.get());
    for (const bool byKey : {false, true}) {
        const auto from = [&](const Identity& who) { return ocspResponse(who, says(kOcspGood), {.byKey = byKey}); };
        validator.script = ScriptedValidator(0).script;
        EXPECT_EQ(verdictOn(from(root)), 0);
        EXPECT_EQ(verdictOn(from(signer)), 0);
        EXPECT_EQ(verdictOn(from(plain)), kMismatch);
        // Has the name of the trusted root but another key. By name the root is found and the
        // signature fails; by key nothing fits.
        EXPECT_EQ(verdictOn(from(makeCa("CN=Local Root"))), kMismatch);
        // Being a trust point does not spare the root its validation: the validator's verdict is
        // the one returned.
        validator.script = ScriptedValidator(ZOVVAL_ERR_ROOT_NOT_TRUSTED).script;
        EXPECT_EQ(verdictOn(from(root)), ZOVVAL_ERR_ROOT_NOT_TRUSTED);
    }
}

TEST_F(OcspCheck, TheNonceCheckStopsAReplay) {
    // Returns a function that runs when the request arrives, so that the nonce is the one just
    // sent. It needs a request with an extension, and so `ocspSendNonce`.
    const auto echoing = [&](const std::string& status) {
        return [this, status] {
            const std::string nonce = derOf(*lastRequest.tbsRequest.requestExtensions.value[0]);
            return ocspResponse(ca, says(status), {.extensions = nonce});
        };
    };
    settings.ocspSendNonce = settings.ocspCheckNonce = true;
    replies[kConfigured] = echoing(kOcspGood);
    ASSERT_EQ(check(leaf), 0);
    // Copied out of `raw`, which later checks write to.
    const std::string replay = bytesOf(raw);
    // The same bytes were accepted a moment ago, but each request has a new nonce and the old
    // answer does not match it.
    EXPECT_EQ(verdictOn(replay), ZOVVAL_ERR_OCSP_BAD_NONCE);
    EXPECT_EQ(verdictOn(goodFrom(ca)), ZOVVAL_ERR_OCSP_MISSING_NONCE);
    settings.ocspSendNonce = false;
    // Nonces are now checked but not sent, so the request has none for the answer to match.
    EXPECT_EQ(verdictOn(ocspResponse(ca, says(kOcspGood), {.extensions = nonceExtension("")})), ASN_VALUE_NOT_SET);
    settings.ocspCheckNonce = false;
    // With the check off, the old answer is accepted, as its signature and times are still good.
    EXPECT_EQ(verdictOn(replay), 0);
    EXPECT_EQ(asked.size(), 1u) << "an answer with a nonce is not cached";

    // A nonce passes the cache by, and what it learns ends the cached "good".
    ASSERT_EQ(verdictOn(goodFrom(ca)), 0);
    EXPECT_TRUE(asked.empty());
    settings.ocspSendNonce = true;
    replies[kConfigured] = echoing(kOcspRevoked);
    EXPECT_EQ(check(leaf), kRevoked);
    settings.ocspSendNonce = false;
    // With no responder left, only the cache could answer. A cached "good" would give 0 here, so
    // undetermined shows that it is gone.
    replies.clear();
    EXPECT_EQ(check(leaf), kUndetermined);
}

// An undetermined result moves the manager on from the configured responder to those of the
// certificate, or the other way round. Any other verdict stops it.
TEST_F(OcspCheck, OnlyAnUndeterminedRoadLeadsToTheOther) {
    // Without a cache each check asks anew, so `asked` shows the whole road.
    settings.ocspCache = nullptr;
    serve(kSecond, ocspResponse(ca, says(kOcspRevoked)));
    EXPECT_EQ(check(leaf), kUndetermined);
    EXPECT_EQ(settings.ocspLastResult, kUnreachable);
    EXPECT_TRUE(mentions(settings.eventLog.c_str(), "[Info=]noresponse[Data=]http://configured/"));

    settings.ocspUseAIA = true;
    EXPECT_EQ(check(leaf), kRevoked);
    EXPECT_EQ(asked, (Texts{kConfigured, kFirst, kSecond}));
    // An agent that throws counts like an address that gives no answer, and the next one is asked.
    replies[kConfigured] = []() -> std::string { throw std::runtime_error("the agent broke"); };
    replies[kFirst] = replies[kConfigured];
    EXPECT_EQ(check(leaf), kRevoked);

    settings.ocspAIAFirst = true;
    replies.clear();
    serve(kConfigured, goodFrom(ca));
    EXPECT_EQ(check(leaf), 0);
    EXPECT_EQ(asked, (Texts{kFirst, kSecond, kConfigured}));
    serve(kFirst, goodFrom(makeCa()));
    // The stranger's signature at the first address still lets the second be asked, but its
    // silence does not replace the mismatch, and the configured responder is not tried.
    EXPECT_EQ(check(leaf), kMismatch);
    EXPECT_EQ(asked, (Texts{kFirst, kSecond}));
}

TEST_F(OcspCheck, NobodyToAskIsNotGood) {
    settings.ocspResponderURL.clear();
    EXPECT_EQ(check(leaf), kUndetermined);
    settings.ocspUseAIA = true;
    const auto withAccess = [&](const std::string& value) {
        return makeLeaf(ca, "CN=Other", extensionDer(ZOVASNOID::VALUE_AuthorityInfoAccess, value));
    };
    EXPECT_EQ(check(delegate), kUndetermined);
    // The access method is the one for the issuer's certificates, not for OCSP, so its address
    // must not be used.
    EXPECT_EQ(check(withAccess(tlv(0x30, tlv(0x30, fromHex("0608 2b06010505073002") + tlv(0x86, kFirst))))),
              kUndetermined);
    // An extension that cannot be read raises an exception and is not treated as an absent one.
    EXPECT_THROW(check(withAccess("junk")), ZOVASNException);
    for (const char* info : {"NoAIA[", "NoAIAOCSPURI["}) EXPECT_TRUE(mentions(settings.eventLog.c_str(), info));
    EXPECT_TRUE(mentions(settings.unknownRevocationSubjectNamesNoAIA.c_str(), "CN=Responder"));

    settings.ocspClient.reset();
    EXPECT_EQ(check(leaf), ZOVVAL_ERR_OCSP_NO_CLIENT);
    settings.ocspUseAIA = false;
    // The same settings gave undetermined above while a client was set. With no client, no address
    // and no AIA, the check is skipped.
    EXPECT_EQ(check(leaf), 0) << "OCSP is not configured at all";
    settings.ocspResponderURL = bufferOf(kConfigured);
    EXPECT_EQ(check(leaf), ZOVVAL_ERR_OCSP_NO_CLIENT);
}

TEST_F(OcspCheck, OnlyTheConfiguredResponderGetsASignedRequest) {
    const auto algorithm = algorithmId(ZOVASNOID::VALUE_EC_ecdsa_with_SHA256);
    settings.ocspSigningKey = &delegate.privateKey;
    settings.ocspSigningAlgorithm = algorithm.get();
    settings.ocspSignerCertificate = delegate.certificate.get();
    // Allows GET, so a POST below comes from the size of the request.
    settings.ocspClient->setViaPost(false);
    check(leaf);
    EXPECT_TRUE(lastByPost) << "too long for GET";
    EXPECT_TRUE(lastRequest.optionalSignature.value.is_present());
    // No address replies, so the leaf's responders are asked after the configured one, and
    // `lastByPost` tells of the last of them.
    settings.ocspUseAIA = true;
    check(leaf);
    EXPECT_FALSE(lastByPost) << "unsigned, it is short enough";
}

// The value is clamped to an int: a number too large gives INT_MAX, a negative or missing one 0. A
// space after the equals sign is skipped, and other headers do not count.
TEST(OcspManager, ReadsMaxAgeFromARawReply) {
    const std::pair<std::string, int> cases[] = {{"Cache-Control: no-cache, max-age=300, public", 300},
                                                 {"Cache-Control: max-age= 99999999999", INT_MAX},
                                                 {"Cache-Control: max-age=-5", 0},
                                                 {"Cache-Control: max-age=", 0},
                                                 {"Cache-Control: a=1", 0},
                                                 {"Other: max-age=1", 0}};
    for (const auto& [header, seconds] : cases) {
        EXPECT_EQ(ZOVOCSPManager().getMaxAge(bufferOf("HTTP/1.1 200 OK\r\n" + header + "\r\n\r\nx")), seconds)
            << header;
    }
}

}  // namespace
}  // namespace zovtest
