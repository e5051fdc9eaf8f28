// The runtime under several threads.
#include "support/expect.h"
#include "support/trace.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/runtime/zovmutex.h>
#include <zov/runtime/zovsystem.h>
#include <zov/runtime/zovthread.h>
#include <zov/runtime/zovvebglobal.h>

#include <latch>
#include <map>
#include <thread>

using namespace zovtest;

namespace {

using Manager = ZOVLibraryManager;

// Puts the runtime's mutex, threads, events, trace and library loading under contention, mostly
// from sixteen threads at once. Tests hand a lambda to together(), which has joined its threads
// when it returns, so their results can then be read without a lock. The library tests also share
// the state behind ZOVVEBGlobal, which their fixture renews after each of them.
constexpr char kSource[] = "threads_test";
constexpr int kThreads = 16;

/// Starts `work(index)` on all threads at the same moment, and waits for them.
void together(const std::function<void(int)>& work) {
    // Declared before the threads, so that they are joined before the latch goes away. It opens at
    // the kThreads-th arrival; with fewer threads they would all wait forever.
    std::latch start(kThreads);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            work(i);
        });
    }
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    ZOVMutex mutex;
    int count = 0;
    together([&](int) {
        for (int i = 0; i < 1000; ++i) {
            // Without recursion the inner lock would block its own thread. The count is a plain
            // int, so a gap in the exclusion could show as a total below 16000.
            const zov::MutexLock outer(mutex);
            { const zov::MutexLock inner(mutex); }
            ++count;
        }
    });
    EXPECT_EQ(count, kThreads * 1000);
}

TEST(Thread, GivesItsResultOnce) {
    int value = 0;
    const std::unique_ptr<ZOVThread> thread(ZOVThread::create([](void* argument) { return argument; }, &value));
    EXPECT_EQ(thread->waitForExit(), &value);
    EXPECT_ZOV_THROW(thread->waitForExit(), ZOVException, ZOV_ERR_WAIT_FOR_THREAD_EXIT_FAILED);
}

TEST(Event, CountsSignalsWhereTheBinaryEventMergesThem) {
    ZOVEvent counting;
    ZOVBinaryEvent binary;
    together([&](int) {
        counting.set();
        binary.set();
    });
    for (int i = 0; i < kThreads; ++i) counting.wait();
    // Takes the one merged signal. Were another left over, the wait below would return during the
    // setter's 20 ms sleep and find 0.
    binary.wait();

    int published = 0;
    const std::jthread setter([&] {
        zov_sleep(20);
        published = 1;
        binary.set();
    });
    binary.wait();
    EXPECT_EQ(published, 1);
}

TEST(Event, NoSignalIsLostAmongCompetingSetters) {
    ZOVBinaryEvent event;
    std::atomic<int> announced = 0;
    const std::jthread waiter([&] {
        while (announced < kThreads * 5000) event.wait();
    });
    together([&](int) {
        for (int i = 0; i < 5000; ++i) {
            // Counted before the signal, so that the last of the 80000 signals finds the waiter's
            // condition already met. If it were lost, the waiter's destructor would never finish
            // joining.
            ++announced;
            event.set();
        }
    });
}

TEST(Trace, EachOperationOfAThreadKeepsOneNumberAndItsOrder) {
    const TraceCapture capture;
    together([](int thread) {
        for (int i = 0; i < 50; ++i) {
            ZOV_TRACE_SCOPE(ZOVTrace::KRY, "(");
            ZOV_TRACE_MESSAGE(ZOVTrace::KRY, thread % 10);
        }
    });
    std::map<uint32_t, std::string> byNumber;
    for (const TraceRecord& record : capture.records) byNumber[record.thread] += record.text;
    EXPECT_EQ(byNumber.size(), kThreads * 50U);
    // Entry and exit each carry "(" and the message one digit, so thread 7 gives "(7(" under each
    // number. A number used by two operations would gather six characters and leave fewer than 800
    // keys.
    for (const auto& operation : byNumber) EXPECT_EQ(operation.second.size(), 3U) << operation.second;
}

TEST(Trace, CanBeSwitchedWhileOthersWrite) {
    const TempDir dir;
    ZOVTrace trace;
    together([&](int thread) {
        for (int i = 0; i < 200; ++i) {
            if (thread == 0) trace.turnOn(0, ZOVTrace::ALL, ZOVTrace::ALL, (dir / "trace").c_str(), 4096, 2);
            if (thread == 1) trace.turnOff();
            trace.write(kSource, 1, ZOVTrace::KRY, ZOVTrace::MESSAGE, "text");
        }
    });
    trace.turnOff();
    for (const std::string& file : listFiles(dir.path())) EXPECT_NO_THROW(parseTrace(readFile(file)));
}

class Libraries : public testing::Test {
protected:
    void TearDown() override {
        // The runtime is started again at once, because later tests in the process need it.
        ZOVVEBGlobal::fini();
        ZOVVEBGlobal::init();
    }
};

TEST_F(Libraries, SixteenThreadsOpenASiblingOnce) {
    const TraceCapture capture(ZOVTrace::COMMON, ZOVTrace::MESSAGE);  // One message for each file opened.
    Manager::EntryFunction entries[kThreads] = {};
    together([&](int thread) { entries[thread] = Manager::loadLibrary("zov8testfirst", ""); });
    EXPECT_EQ(capture.texts().size(), 1U);
    ASSERT_NE(entries[0], nullptr);
    for (const auto entry : entries) EXPECT_EQ(entry, entries[0]);
}

TEST_F(Libraries, OfSixteenThreadsOneHearsThatASiblingIsMissing) {
    std::atomic<int> thrown = 0;
    together([&](int) {
        try {
            EXPECT_EQ(Manager::loadLibrary("absent", ""), nullptr);
        } catch (const ZOVException& failure) {
            EXPECT_EQ(failure.getError(), ZOV_ERR_LOAD_LIBRARY_FAILED);
            ++thrown;
        }
    });
    // The other fifteen callers get null without an exception.
    EXPECT_EQ(thrown, 1);
}

}  // namespace
