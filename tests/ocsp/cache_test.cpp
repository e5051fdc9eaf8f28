// What the OCSP cache keeps, for whom and for how long.

#include "support/expect.h"
#include "support/fakeclock.h"
#include "support/http_server.h"
#include "support/ocsp_messages.h"

#include <zov/ocsp/zovocspcache.h>
#include <zov/ocsp/zovocspclient.h>

#include <chrono>
#include <thread>

namespace zovtest {
namespace {

// Stores OCSP responses in a small cache and then asks that cache for the status of a request,
// expecting 0, revoked or a miss. Most tests do both steps through the fixture's after(), about
// the one request that the fixture holds. Entries outlive each call within a test, so the order of
// calls matters unless reset() comes between them. Storing reports 0 even for an answer that is
// not kept, which leaves the lookup to show what happened. One test fetches its responses over
// HTTP first and passes on the max-age that the client worked out.
constexpr int kRevoked = ZOVVAL_ERR_REVOKED_CERT;
constexpr int kMiss = ZOVVAL_ERR_REVOCATIONSTATUS_UNDETERMINED;

struct OcspCache : testing::Test {
    std::string says(const std::string& status, const std::string& nextUpdate = timeIn(3600)) const {
        return singleResponse(leaf, ca, status, nextUpdate);
    }
    /// Stores the single responses, and gives what the cache then says of the leaf.
    int after(const std::string& singles, unsigned long maxAge = 0, bool keyHashMayDiffer = false) {
        const auto response = decodedResponse(ocspResponse(ca, singles));
        // Set on the decoded response, not on the cache, so the permission ends with this call.
        response->keyHashMismatchAllowed = keyHashMayDiffer;
        EXPECT_EQ(cache.cacheResponse(*request, *response, maxAge), 0);
        return cache.getResponseStatus(*request, nullptr);
    }

    // Members are initialised in the order of declaration: both leaves need ca, and the request
    // below needs ca and leaf.
    const Identity ca = makeCa(), leaf = makeLeaf(ca), other = makeLeaf(ca);
    const std::unique_ptr<ZOVASNOcspRequest> request = requestAbout(leaf, ca);
    // The loop in GivesNoRoomToAnAnswerThatItMayNotKeep counts on this size: its 64 answers are
    // twice these 32 entries.
    ZOVOcspCache cache{32};
};

TEST_F(OcspCache, KeepsOnlyTheAnswerThatDecides) {
    // Made by the same call as ca, so the two differ by key and not by name.
    const Identity namesake = makeCa();
    // The zone counts: an hour ahead on the clock at +0200 is 3600 - 7200 = -3600 seconds, already
    // past, while an hour ago at -0200 is still an hour to come. Stale answers and those about
    // others are passed over. Among the rest a revoked one beats a good one even when it has no
    // nextUpdate and cannot be kept; the result is then a miss, for the good one must not take its
    // place.
    const struct {
        const char* what;
        std::string singles;
        int status;
    } cases[] = {
        {"good", says(kOcspGood), 0},
        {"revoked", says(kOcspRevoked), kRevoked},
        {"unknown", says(kOcspUnknown), kMiss},
        {"no nextUpdate", says(kOcspGood, ""), kMiss},
        {"stale", says(kOcspGood, timeIn(-60)), kMiss},
        {"stale with a fraction", says(kOcspGood, timeIn(-60, ".5Z")), kMiss},
        {"stale in the east", says(kOcspGood, timeIn(3600, "+0200")), kMiss},
        {"fresh in the west", says(kOcspGood, timeIn(-3600, "-0200")), 0},
        {"no zone", says(kOcspGood, timeIn(999999, "")), kMiss},
        {"another issuer's key first", singleResponse(leaf, namesake, kOcspGood) + says(kOcspRevoked), kRevoked},
        {"another certificate first", singleResponse(other, ca, kOcspGood) + says(kOcspRevoked), kRevoked},
        {"a stale one first", says(kOcspGood, timeIn(-60)) + says(kOcspRevoked), kRevoked},
        {"good, then revoked", says(kOcspGood) + says(kOcspRevoked), kRevoked},
        {"good, then unknown", says(kOcspGood) + says(kOcspUnknown), kMiss},
        {"one that cannot be kept first", says(kOcspRevoked, "") + says(kOcspGood), kMiss},
        {"good, then revoked under another issuer's key",
         says(kOcspGood) + singleResponse(leaf, namesake, kOcspRevoked), 0},
    };
    for (const auto& c : cases) {
        // A revoked entry left by one case would outlast the good answer of the next.
        cache.reset();
        EXPECT_EQ(after(c.singles), c.status) << c.what;
    }
    // Where the checks count that answer too, they say revoked: the cache keeps it, under the key hash that it bears.
    cache.reset();
    EXPECT_EQ(after(says(kOcspGood) + singleResponse(leaf, namesake, kOcspRevoked), 0, true), kMiss);
    EXPECT_EQ(cache.getResponseStatus(*requestAbout(leaf, namesake), nullptr), kRevoked);
    // This response is a status without response bytes, which is an error and not just an answer
    // that is not kept.
    EXPECT_EQ(cache.cacheResponse(*request, *decodedResponse(fromHex("3003 0a0103")), 0), ASN_INVALID_VALUE);
}

TEST_F(OcspCache, AnswersOnlyForTheSameCertificateAndIssuerKey) {
    const std::string single = says(kOcspGood);
    ASSERT_EQ(after(single), 0);
    ZOVBuffer out;
    EXPECT_EQ(cache.getResponseStatus(*requestAbout(leaf, makeCa()), &out), kMiss);
    // A request without questions must miss; a loop that merely found nothing bad in it would
    // report 0.
    EXPECT_EQ(cache.getResponseStatus(ZOVASNOcspRequest(), &out), kMiss);
    const auto twin = requestAbout(leaf, ca);
    // Serial number and issuer name still match here, so the key hash alone has to cause the miss.
    twin->tbsRequest.requestList[0]->reqCert.fingerprint = ZOVFastBuffer(20, 0);
    EXPECT_EQ(cache.getResponseStatus(*twin, &out), kMiss);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(cache.getResponseStatus(*request, &out), 0);
    // The buffer receives the DER of the matching single response, not of the whole response
    // around it.
    EXPECT_EQ(bytesOf(out), single);
}

TEST_F(OcspCache, PairsSeveralAnswersByTheirCertIds) {
    addQuestion(*request, other, ca);
    // The leaf's answer is stored, but the request now asks about two certificates, and one
    // without an entry makes the whole a miss.
    EXPECT_EQ(after(says(kOcspGood)), kMiss);
    // The answers come in the opposite order to the questions. One revoked certificate decides for
    // the request, and the next line shows that the leaf did not get the other's status.
    EXPECT_EQ(after(singleResponse(other, ca, kOcspRevoked) + says(kOcspGood)), kRevoked);
    EXPECT_EQ(cache.getResponseStatus(*requestAbout(leaf, ca), nullptr), 0);
}

TEST_F(OcspCache, RevokedReplacesGoodAndNeverTheReverse) {
    EXPECT_EQ(after(says(kOcspGood)), 0);
    // An unknown answer neither gets stored nor drives out the good entry from the line before.
    EXPECT_EQ(after(says(kOcspUnknown)), 0);
    // This revocation cannot be stored without a nextUpdate, yet it removes the good entry, so the
    // cache stops vouching for the certificate.
    EXPECT_EQ(after(says(kOcspRevoked, "")), kMiss);
    EXPECT_EQ(after(says(kOcspGood)), 0);
    EXPECT_EQ(after(says(kOcspRevoked)), kRevoked);
    EXPECT_EQ(after(says(kOcspGood)), kRevoked);
}

TEST_F(OcspCache, MaxAgeOnlyShortensALife) {
    const ZOVASNOcspRequestCertID& id = request->tbsRequest.requestList[0]->reqCert;
    const auto expiry = [&] { return cache.getResponseMaxAge(id.serialNumber, id.fingerprint, id.issuerNameHash); };
    // Fresh while its age is less than the max age, so a max-age of one second keeps it for a second and no longer.
    EXPECT_EQ(after(says(kOcspGood), 1), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(cache.getResponseStatus(*request, nullptr), kMiss);
    cache.reset();
    // A negative int turned into unsigned long is a huge number; it has to mean no life at all
    // instead of a nearly endless one.
    EXPECT_EQ(after(says(kOcspGood), static_cast<unsigned long>(-5)), kMiss);

    // Reading the clock before and after the store brackets the expiry, so a second that ticks
    // over in between does no harm.
    const long before = std::time(nullptr);
    EXPECT_EQ(after(says(kOcspGood), 600), 0);
    EXPECT_GE(expiry().seconds(), before + 600);
    EXPECT_LE(expiry().seconds(), std::time(nullptr) + 600);

    cache.reset();
    EXPECT_EQ(after(says(kOcspGood), 7200), 0);
    // A max-age of 7200 lies beyond the nextUpdate at 3600, so no expiry of its own is recorded
    // and a default time comes back.
    EXPECT_EQ(expiry().seconds(), ZOVVariantTime().seconds());

    // Nor does a max-age that ends a second after nextUpdate lengthen it.
    cache.reset();
    EXPECT_EQ(after(says(kOcspGood, timeIn(60)), 61), 0);
    EXPECT_EQ(expiry().seconds(), ZOVVariantTime().seconds());
}

// Through the client, by GET and by POST, from a responder on loopback: the reply's Age counts against its max-age,
// and a no-store leaves nothing behind, even where the nextUpdate would keep the answer for an hour.
TEST_F(OcspCache, KeepsAnAnswerOverHttpForWhatItsAgeLeavesOfItsMaxAgeAndNeverOneThatSaysNoStore) {
    // An Age of 50 leaves 10 of 60 seconds, hence the cases at 9 and 11. The Age 4294967306 is
    // 2^32 + 10: cut to 32 bits it would read as 10 and leave 50 seconds to an answer that has
    // long expired.
    const struct {
        const char* headers;
        long secondsLater;  // Whole seconds, so a case stays a second clear of the moment that it tests.
        bool kept;
    } cases[] = {
        {"Cache-Control: max-age=60\r\nAge: 50\r\n", 9, true},
        {"Cache-Control: max-age=60\r\nAge: 50\r\n", 11, false},
        {"Cache-Control: max-age=60\r\nAge: 60\r\n", 0, false},
        {"Cache-Control: max-age=60\r\nAge: 4294967306\r\n", 0, false},
        {"Cache-Control: no-store\r\n", 0, false},
        {"Cache-Control: max-age=600\r\nCache-Control: no-store\r\n", 0, false},
        {"", 1800, true},
    };
    HttpServer responder{std::string()};
    ZOVOcspClient client(100'000, false, false, 30, 30, false);
    for (const bool post : {false, true}) {
        client.setViaPost(post);
        for (const auto& c : cases) {
            cache.reset();
            responder.setReply(httpReply(ocspResponse(ca, says(kOcspGood)), c.headers));
            ZOVBuffer reply;
            // To the cache a max-age of 0 sets no limit beyond nextUpdate, as after() has it by
            // default. A used-up life or a no-store must therefore come back as some other value.
            int maxAge = 0;
            ASSERT_EQ(client.getHttpResponse(bufferOf(responder.url("/ocsp")), bufferOf("MEIw"), reply, maxAge, false),
                      0);
            // Converted as path validation converts it.
            EXPECT_EQ(
                cache.cacheResponse(*request, *decodedResponse(bytesOf(reply)), static_cast<unsigned long>(maxAge)), 0);
            // Declared after the store, so that the entry's life starts at the real time and only
            // the lookup happens later.
            const FakeClock later(std::time(nullptr) + c.secondsLater);
            EXPECT_EQ(cache.getResponseStatus(*request, nullptr), c.kept ? 0 : kMiss)
                << (post ? "POST " : "GET ") << c.headers << c.secondsLater << " s later";
        }
    }
}

TEST_F(OcspCache, GivesNoRoomToAnAnswerThatItMayNotKeep) {
    EXPECT_EQ(after(says(kOcspGood), 600), 0);
    // Twice the size of the cache, each of which would push out the oldest entry if it were stored.
    for (int i = 0; i < 64; ++i) {
        const Identity another = makeLeaf(ca, "CN=another" + std::to_string(i));
        EXPECT_EQ(cache.cacheResponse(*requestAbout(another, ca),
                                      *decodedResponse(ocspResponse(ca, singleResponse(another, ca, kOcspGood))),
                                      static_cast<unsigned long>(-1)),
                  0);
    }
    EXPECT_EQ(cache.getResponseStatus(*request, nullptr), 0);
}

TEST_F(OcspCache, EntriesAreValuesThatNeedANextUpdate) {
    ZOVASNOcspSingleResponse single;
    ASSERT_EQ(readInto(single, says(kOcspGood, "")), 0);
    EXPECT_ZOV_THROW(ZOVOcspCacheEntry(single, 0), ZOVException, 0,
                     "Next update not present. Not a valid cache entry.");
    ASSERT_EQ(readInto(single, says(kOcspGood, timeIn(-60))), 0);
    ZOVOcspCacheEntry entry(single, 600);
    // A max-age of 600 does not revive an entry whose nextUpdate has passed, though building it is
    // allowed.
    EXPECT_FALSE(entry.Valid());
    EXPECT_EQ(derOf(entry.getResponse()), derOf(single));

    ASSERT_EQ(readInto(single, singleResponse(other, ca, kOcspRevoked)), 0);
    const ZOVOcspCacheEntry second(single, 0);
    EXPECT_FALSE(entry == second);
    // Assignment has to replace certificate, status and times together: a stale good entry becomes
    // a valid revoked one.
    entry = second;
    EXPECT_TRUE(entry == second && entry.Valid() && entry.hasRevokedStatus());
    EXPECT_EQ(derOf(entry.getResponse()), derOf(single));
    // The expected value needs 33 bits; a hash cut to 32 would give 0xEF.
    EXPECT_EQ(entry.computeHash(zov::asBytes(fromHex("0fffffffffffffff")).data(), 8), 0x1000000EFu);
}

}  // namespace
}  // namespace zovtest
