// Seeds from the processor clock, and the self test.
#include "operations.h"
#include "support/test_provider.h"

#include <ctime>
#include <random>

using namespace zovtest;

namespace {

using Utility = ZOVKRYUtility;

clock_t (*fakeClock)() = nullptr;

}  // namespace

// Takes the C library's place for the whole program, the library included.
extern "C" [[gnu::visibility("default")]] clock_t clock() noexcept {
    if (fakeClock) return fakeClock();
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * CLOCKS_PER_SEC + now.tv_nsec / (1'000'000'000 / CLOCKS_PER_SEC);
}

namespace {

std::string seedOf(size_t length) {
    std::string seed(length + 2, '#');
    Utility::generate_random_seed(reinterpret_cast<unsigned char*>(seed.data()) + 1, length);
    EXPECT_TRUE(seed.starts_with('#') && seed.ends_with('#'));
    return seed.substr(1, length);
}

/// How many reads a tick lasts, given a pseudorandom number.
using TickLength = unsigned long (*)(unsigned long);

/// The seed under a clock that behaves the same every time.
std::string seedUnder(TickLength tickLength, size_t length) {
    static struct {
        TickLength tickLength;
        std::minstd_rand random{};
        unsigned long readsLeft = 0;
        clock_t now = 0;
    } state;
    state = {tickLength};
    fakeClock = [] {
        if (state.readsLeft == 0) {
            state.readsLeft = state.tickLength(state.random());
            ++state.now;
        }
        --state.readsLeft;
        return state.now;
    };
    const std::string seed = seedOf(length);
    fakeClock = nullptr;
    return seed;
}

TEST(RandomSeed, IsFreshEachTimeOnTheRealClock) {
    EXPECT_EQ(seedOf(0), "");
    EXPECT_NE(seedOf(33), seedOf(33));
}

// The answers come from a separate model of the gatherer. The second clock needs more samples than the pool holds.
TEST(RandomSeed, FollowsFromTheJitterAlone) {
    EXPECT_EQ(toHex(seedUnder([](unsigned long n) { return 1 + n % 40; }, 19)),
              "59da2a3c12224bd50c5f01fdcc088473198564");
    EXPECT_EQ(toHex(seedUnder([](unsigned long n) { return n % 45 == 0 ? 9UL : 5UL; }, 9)), "cc17716d9bd3142e28");
}

TEST(RandomSeed, ComesFromTheKernelWhenTheClockHasNoJitter) {
    const TickLength clocks[] = {
        [](unsigned long) { return ~0UL; },         // Stuck, or failing.
        [](unsigned long) { return 1UL; },          // Ticks faster than it can be read.
        [](unsigned long) { return 7UL; },          // Perfectly steady.
        [](unsigned long n) { return 7 + n % 2; },  // Steady but for rounding.
    };
    for (const TickLength tickLength : clocks) {
        const std::string first = seedUnder(tickLength, 24), second = seedUnder(tickLength, 24);
        for (const size_t at : {0, 8, 16}) EXPECT_NE(first.substr(at, 8), second.substr(at, 8));
    }
}

TEST(SelfTest, PassesOnTheDefaultProviderAndSaysSo) {
    const TraceCapture trace(ZOVTrace::KRY, ZOVTrace::MESSAGE);
    EXPECT_TRUE(Utility::selftestKRY(nullptr));
    const std::vector<std::string> texts = trace.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "ZOVKRYUtility::selftestKRY success"), 1);
}

TEST(SelfTest, FailsQuietlyOnAFaultyProvider) {
    const ZOVKRYAlgorithmFactory* const real = Utility::getDefaultAlgorithmFactory();
    using Maker = std::function<ZOVKRYAlgorithm*()>;
    const Maker random = [=] { return real->make_Default_RandomDataGenAlgorithm(nullptr); };
    const Maker sha256 = [=] { return real->make_SHA256_DigestAlgorithm(); };
    const Maker wrongHash = [=] { return real->make_SHA3_256_DigestAlgorithm(); };
    const Maker wrongCipher = [=] {
        return real->make_AESCBC_EncryptionAlgorithm(secretKey(ZOVKRYKey::ALGORITHM_AES, std::string(32, 'k')),
                                                     ZOVASNCBuffer(), false);
    };
    const Maker missing = [] { return nullptr; };
    const Maker throwing = []() -> ZOVKRYAlgorithm* { throw std::bad_alloc(); };

    // What the provider answers, request by request; the test must stop at the last.
    const std::vector<Maker> cases[] = {
        {missing}, {random, missing}, {random, wrongHash}, {random, sha256, throwing}, {random, sha256, wrongCipher}};
    for (const std::vector<Maker>& answers : cases) {
        size_t asked = 0;
        const TestProvider provider("faulty", [&](std::string_view) { return answers.at(asked++)(); });
        EXPECT_FALSE(Utility::selftestKRY(&provider));
        EXPECT_EQ(asked, answers.size());
    }
}

}  // namespace
