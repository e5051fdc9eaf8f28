// The CRL cache in front of a scripted source.
#include "sources.h"
#include "support/expect.h"

#include <zov/revocation/zovcrlcachemgr.h>
#include <zov/revocation/zovdirmanager.h>

#include <sys/time.h>

#include <climits>

using namespace zovtest;

// Seconds added to the time that the replaced clock functions report. It is global, so a test that
// moves it has to put it back.
long zovtest::clockOffset = 0;
// Milliseconds since the epoch at which the clock stands still, or 0 to let it run. The offset is
// added in both cases.
long zovtest::stoppedClock = 0;

namespace {

// Reads clock_gettime, which is not replaced here, so the real time stays available without
// recursion. A clock stopped at 5,000 ms with an offset of 2 gives 7,000.
long shiftedMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long base = stoppedClock != 0 ? stoppedClock : now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
    return base + clockOffset * 1000;
}

}  // namespace

// These take the place of the C library's, also for the library under test.
extern "C" ZOV_API time_t time(time_t* out) noexcept {
    const time_t now = shiftedMilliseconds() / 1000;
    if (out) *out = now;
    return now;
}

extern "C" ZOV_API int gettimeofday(timeval* now, void*) noexcept {
    // One reading feeds both fields, so they cannot fall on different sides of a second: 1,234,567
    // ms becomes 1,234 s and 567,000 us.
    const long milliseconds = shiftedMilliseconds();
    now->tv_sec = milliseconds / 1000;
    now->tv_usec = milliseconds % 1000 * 1000;
    return 0;
}

namespace {

class CrlCache : public testing::Test {
protected:
    ~CrlCache() override { clockOffset = 0; }

    // Counts from the shifted clock, so clockOffset must have its intended value before the call.
    // The text takes 13 characters and a terminator, which fit into the buffer.
    static std::string utcTimeIn(long seconds) {
        const time_t then = time(nullptr) + seconds;
        tm fields{};
        char text[16];
        return {text, strftime(text, sizeof text, "%y%m%d%H%M%SZ", gmtime_r(&then, &fields))};
    }

    static Ders ask(ZOVDataSource& cache, const std::string& name = "A") {
        return take(cache.getCRLs(*nameFromDer(commonNameDer(name))));
    }

    int queries = 0;
    Ders crls{crlOf("A")};
    std::function<void()> duringQuery = [] {};
    // The answer is copied before the hook runs, so a hook that replaces crls changes later
    // queries but not this one. The count goes up first and thus includes queries that throw.
    ScriptedSource source{[this](const ZOVASNx500Name&, bool authorityLists) {
        ++queries;
        const Ders answer = authorityLists ? Ders() : crls;
        duringQuery();
        return crlsOf(answer);
    }};
};

TEST_F(CrlCache, AsksOncePerNameAndKindAmongItsCopies) {
    ZOVCRLCacheManager cache(source, 0, 0);
    EXPECT_EQ(cache.GetStats().view(),
              "read_hit: 0, read_miss: 0, read_miss_expired: 0, write_cnt: 0, CRL cache hit ratio: 0\n");
    for (int round = 0; round < 3; ++round) {
        const std::unique_ptr<ZOVDataSource> copy(cache.duplicate());
        EXPECT_EQ(take(copy->getARLs(*nameFromDer(commonNameDer("A")))), Ders());
        EXPECT_EQ(ask(*copy), crls);
    }
    // Six lookups make two queries, one for each kind, and 4 / 6 gives the ratio of 66.6667. The
    // empty ARL answer is kept too, and entries survive the copy that fetched them.
    EXPECT_EQ(queries, 2);
    EXPECT_EQ(cache.GetStats().view(),
              "read_hit: 4, read_miss: 2, read_miss_expired: 0, write_cnt: 2, CRL cache hit ratio: 66.6667\n");
}

TEST_F(CrlCache, ExpiresAtTheLifetimeOrTheEarliestNextUpdate) {
    // A lifetime of 0 means 43,200 seconds unless a nextUpdate comes earlier; of 9000, 300 and
    // 5000 the 300 counts. ULONG_MAX is cut to INT_MAX instead of wrapping into the past.
    const struct {
        unsigned long lifetime;
        std::vector<long> nextUpdates;
        long expiry;
    } cases[] = {{0, {}, 43200}, {600, {9000}, 600}, {0, {9000, 300, 5000}, 300}, {ULONG_MAX, {}, INT_MAX}};
    for (const auto& c : cases) {
        // The reset has to come before utcTimeIn, which would otherwise count from the previous
        // case's shifted time.
        clockOffset = queries = 0;
        crls = {crlOf("A")};
        for (const long next : c.nextUpdates) crls.push_back(crlOf("A", 2, utcTimeIn(next)));
        ZOVCRLCacheManager cache(source, c.lifetime, 0);
        const Ders old = ask(cache);
        crls = {crlOf("A", 3)};
        // The clock keeps running here, so the two probes stay 100 seconds before and 2 seconds
        // after the expiry to allow for real time passing.
        clockOffset = c.expiry - 100;
        EXPECT_EQ(ask(cache), old) << c.expiry;
        clockOffset = c.expiry + 2;
        EXPECT_EQ(ask(cache), crls) << c.expiry;
        EXPECT_TRUE(
            cache.GetStats().view().starts_with("read_hit: 1, read_miss: 1, read_miss_expired: 1, write_cnt: 2"));
    }
}

TEST_F(CrlCache, RemembersTheLibrarysFailuresForFiveMinutes) {
    ZOVCRLCacheManager cache(source, 0, 0);
    // This failure is not remembered: the next lookup reaches the source again, which makes the
    // first of the two queries counted below.
    duringQuery = [] { throw std::bad_alloc(); };
    EXPECT_THROW(ask(cache), std::bad_alloc);

    duringQuery = [] { throw ZOVDIRException("test", 7, ZOVDIR_ERR_DIR_OPEN_FAILED, "down"); };
    // At 0 the source throws. At 200 its hook is harmless again, yet the same error returns
    // without a query. Both times it arrives as a plain ZOVException that keeps the code and the
    // message.
    for (const long offset : {0, 200}) {
        clockOffset = offset;
        try {
            ask(cache);
            ADD_FAILURE();
        } catch (const ZOVException& e) {
            EXPECT_EQ(e.getInstanceName().view(), "ZOVException");
            EXPECT_EQ(e.getError(), ZOVDIR_ERR_DIR_OPEN_FAILED);
            EXPECT_EQ(e.getMessage().view(), "down");
        }
        duringQuery = [] {};
    }
    EXPECT_EQ(queries, 2);
    clockOffset = 302;
    EXPECT_EQ(ask(cache), crls);

    ScriptedSource broken([](const ZOVASNx500Name&, bool) { return nullptr; });
    ZOVCRLCacheManager overBroken(broken, 0, 0);
    EXPECT_ZOV_THROW(ask(overBroken), ZOVException, ZOV_ERR_INVALID_ARGUMENT, "crlPtr is NULL");
}

TEST_F(CrlCache, WhenFullDropsOnlyExpiredEntries) {
    ZOVCRLCacheManager cache(source, 600, 1);
    // A fills the single place. B is then fetched twice because A is still valid and stays, and
    // the last A is a hit: three queries.
    for (const char* name : {"A", "B", "B", "A"}) EXPECT_EQ(ask(cache, name), crls);
    EXPECT_EQ(queries, 3);
    clockOffset = 602;
    // A has now expired and makes way, so the first B is stored and the second needs no query.
    for (const char* name : {"B", "B"}) EXPECT_EQ(ask(cache, name), crls);
    EXPECT_EQ(queries, 4);
}

TEST_F(CrlCache, TheLoserOfAStoreRaceGetsWhatItFetched) {
    ZOVCRLCacheManager cache(source, 0, 0);
    ZOVCRLCacheManager rival(cache);
    const Ders mine = crls, theirs{crlOf("A", 9)};
    // The rival shares the cache's entries and asks while the outer query is still running, so its
    // newer list is stored first. The check on queries ends the recursion. A lock held during a
    // query would block this thread on itself.
    duringQuery = [&] {
        if (queries > 1) return;
        crls = theirs;
        ask(rival);
    };
    // The outer lookup returns its own list although the rival's entry stands; the next one reads
    // that entry.
    EXPECT_EQ(ask(cache), mine);
    EXPECT_EQ(ask(cache), theirs);
}

}  // namespace
