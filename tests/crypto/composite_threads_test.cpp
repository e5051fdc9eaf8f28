// First use of the defaults and of a composite, and one password holder, from many threads.
#include "provider_libraries.h"
#include "support/own_process.h"

#include <zov/crypto/zovkryutility.h>

#include <latch>
#include <thread>

using namespace zovtest;

namespace {

using Composite = ZOVKRYCompositeAlgorithmFactory;

constexpr int kThreads = 8;

// Runs work(i) for i from 0 to 7. The latch holds each thread until the last has arrived, so that
// they start together. The vector of jthreads joins when it goes out of scope, before the latch
// does, so the references that the threads hold stay valid and all work is done on return.
void onEveryThread(const std::function<void(int)>& work) {
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    threads.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    }
}

TEST(DefaultFactoryThreads, RacingLoadsLeaveOneDefault) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    // No entry call returns until all are under way: the race is certain, and a lock around the load would hang.
    std::latch loading(kThreads);
    libraries.onEntry = [&](const std::string&, const ZOVKRYAttachInfo::OBJECT*) { loading.arrive_and_wait(); };

    std::array<const ZOVKRYAlgorithmFactory*, kThreads> seen{};
    onEveryThread([&](int i) {
        // Outside the FIPS-only mode both questions must lead to the same object, so the threads
        // mix them.
        seen[i] = i % 2 ? Composite::getDefaultImpl() : Composite::getDefaultNonFIPSImpl();
        EXPECT_EQ(bytesOf(ZOVKRYUtility::digestData_SHA1(viewOf("x"), nullptr)), "make_SHA1_DigestAlgorithm(x)");
    });
    for (const ZOVKRYAlgorithmFactory* factory : seen) EXPECT_EQ(factory, seen[0]);
    // Each thread's load produced a provider. The one that became the default remains and the
    // others must have been deleted.
    EXPECT_EQ(TestProvider::alive, 1);
}

TEST(DefaultFactoryThreads, FirstUseOpensTheProviderLibraryForAll) {
    ZOV_TEST_IN_OWN_PROCESS();
    // No test libraries are set up here, so the digest of "abc" is a real one. Half of the threads
    // share this empty composite and the others use the default.
    const Composite composite;
    onEveryThread([&](int i) {
        EXPECT_EQ(toHex(bytesOf(ZOVKRYUtility::digestData_SHA1(viewOf("abc"), i % 2 ? &composite : nullptr))),
                  "a9993e364706816aba3e25717850c26c9cd0d89d");
    });
}

TEST(DefaultFactoryThreads, FipsModeMayChangeDuringUse) {
    ZOV_TEST_IN_OWN_PROCESS();
    const TestLibraries libraries;
    onEveryThread([](int) {
        for (int round = 0; round < 50; ++round) {
            Composite composite;
            // The threads switch the mode on and off against each other, so the digest may run
            // under either default; all it must do is succeed.
            composite.attachImpl(
                ZOVKRYAttachInfo::NEB(true, true, false, 0, 0, 0, false, nullptr, nullptr, false, false));
            EXPECT_FALSE(ZOVKRYUtility::digestData_SHA1(viewOf("x"), nullptr).empty());
            composite.resetGlobals();
        }
    });
    // The composites of the rounds are gone, which leaves at most one default for each mode.
    EXPECT_LE(TestProvider::alive, 2);
}

TEST(CompositeThreads, AttachesOnceWhileOthersMakeAndCopy) {
    ZOV_TEST_IN_OWN_PROCESS();
    TestLibraries libraries;
    // Failing now and then keeps the remembered provider changing; the built-in one catches what both drop.
    std::atomic<int> requests{0};
    // Two requests in three get null, counted over all threads and both providers, hence the
    // atomic counter.
    libraries.answer = [&](std::string_view maker) { return ++requests % 3 ? nullptr : allDigests(maker); };

    for (int round = 0; round < 20; ++round) {
        // A fresh composite in each round repeats the race for the first attachment.
        const Composite composite;
        onEveryThread([&](int i) {
            // Threads 0 and 4 work on a copy, which may be taken while others are still attaching.
            const std::unique_ptr<Composite> copy(i % 4 == 0 ? composite.duplicate() : nullptr);
            for (int call = 0; call < 20; ++call) {
                EXPECT_FALSE(ZOVKRYUtility::digestData_SHA256(viewOf("x"), copy ? copy.get() : &composite).empty());
            }
        });
        EXPECT_EQ(TestProvider::alive, 2);
    }
}

TEST(PasswordEncryptorThreads, ReadersSeeWholePasswordsWhileHoldersAreAssignedToEachOther) {
    ZOVBuffer shortText = bufferOf("short");
    ZOVBuffer longText = bufferOf("a much longer one");
    const ZOVPasswordEncryptor sources[] = {ZOVPasswordEncryptor(shortText), ZOVPasswordEncryptor(longText)};
    ZOVPasswordEncryptor shared[] = {sources[0], sources[1]};
    onEveryThread([&](int i) {
        for (int round = 0; round < 500; ++round) {
            // Even threads write the first holder from the second and odd ones the reverse, so
            // locking the left side and then the right could deadlock. Each third round brings in
            // a source again, or one password would soon be gone from both.
            shared[i % 2] = round % 3 ? shared[1 - i % 2] : sources[round % 2];
            const std::string password = bytesOf(shared[round % 2].getPassword());
            ASSERT_TRUE(password == "short" || password == "a much longer one");
        }
    });
}

}  // namespace
