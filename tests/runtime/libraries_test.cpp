// Loading the sibling libraries.
#include "support/expect.h"
#include "support/trace.h"

#include <zov/runtime/zovclock.h>
#include <zov/runtime/zovlibrarymanager.h>
#include <zov/runtime/zovvebglobal.h>

#include <unistd.h>

#include <latch>
#include <thread>

using namespace zovtest;

namespace {

using Manager = ZOVLibraryManager;
using Texts = std::vector<std::string>;

constexpr char kFirst[] = "zov8testfirst";
constexpr char kSecond[] = "zov8testsecond";

// Calls the entry function with a null argument and reads its result as text, so it suits entries
// that return their library's name. A null entry, which stands for a library not given, becomes
// the word "null".
std::string nameFrom(Manager::EntryFunction entry) { return entry ? static_cast<char*>(entry(nullptr)) : "null"; }
// An entry to be registered and compared by address. It returns null for a null argument, so it
// must not be passed to nameFrom().
void* identity(void* argument) { return argument; }

class Libraries : public testing::Test {
protected:
    // Libraries stay open and failures stay recorded for the whole process, so each test ends with
    // a shut-down and a new start. Some tests have already called fini() by then, so a second
    // fini() must do no harm.
    void TearDown() override {
        ZOVVEBGlobal::fini();
        ZOVVEBGlobal::init();
    }

    const std::string firstPath = buildPath("lib/libzov8testfirst_64.so");
};

TEST_F(Libraries, AreOpenedOnceAndClosedNewestFirst) {
    const TraceCapture capture(ZOVTrace::VEB);
    // The third request finds the first library already open: it gives the same entry, and no
    // third record is written.
    for (const char* name : {kFirst, kSecond, kFirst}) EXPECT_EQ(nameFrom(Manager::loadLibrary(name, "")), name);
    { const ZOVVEBGlobal another; }
    // Still two records: the end of a further ZOVVEBGlobal closes nothing while the first use goes
    // on.
    EXPECT_EQ(capture.texts().size(), 2U);

    ZOVVEBGlobal::fini();
    EXPECT_EQ(capture.texts(), (Texts{"opened zov8testfirst", "opened zov8testsecond", "closed zov8testsecond",
                                      "closed zov8testfirst"}));
    EXPECT_EQ(ZOVTrace::s_defaultTracePtr, nullptr);

    // What the static destructors of a sibling may still do.
    Manager::addLibEntry("late", identity);
    EXPECT_EQ(Manager::loadLibrary("late", ""), nullptr);
    EXPECT_EQ(Manager::loadLibrary(kFirst, ""), nullptr);
    Manager::removeLibEntries(identity);

    ZOVVEBGlobal::init();
    EXPECT_EQ(nameFrom(Manager::loadLibrary(kFirst, "")), kFirst);
}

TEST_F(Libraries, AreSoughtBesideTheMainOneAndThenOnTheSearchPath) {
    const TraceCapture capture(ZOVTrace::COMMON, ZOVTrace::MESSAGE);
    EXPECT_ZOV_THROW(Manager::loadLibrary("absent", ""), ZOVException, 571011, "loadLibraryReally(absent, ): error 2");
    // The failure was recorded under the name, so a second request gives null without another
    // attempt. The count of four records below confirms it.
    EXPECT_EQ(Manager::loadLibrary("absent", ""), nullptr);

    const Texts texts = capture.texts();
    ASSERT_EQ(texts.size(), 4U);
    // The first attempt names the full path beside the main library, the third record the bare
    // file name, which the dynamic loader looks up on its search path. The newline is added
    // because the output of realpath ends in one.
    EXPECT_EQ(texts[0] + "\n", run("realpath " + buildPath("lib/libabsent_64.so")));
    EXPECT_EQ(texts[2], "libabsent_64.so");
}

TEST_F(Libraries, APathIsTakenExactlyAndAFailureIsFinal) {
    EXPECT_ZOV_THROW(Manager::loadLibrary(kFirst, "/nowhere.so"), ZOVException, 571011);
    // Neither the right path nor an entry registered by hand lifts the failure recorded for this
    // name.
    EXPECT_EQ(Manager::loadLibrary(kFirst, firstPath), nullptr);
    Manager::addLibEntry(kFirst, identity);
    EXPECT_EQ(Manager::loadLibrary(kFirst, ""), nullptr);
}

TEST_F(Libraries, AnswerToTheNameTheyRegister) {
    // The library opens but registers itself as kFirst, so nothing answers to "alias". The next
    // request finds it under its own name, and the path given there is never tried.
    EXPECT_EQ(Manager::loadLibrary("alias", firstPath), nullptr);
    EXPECT_EQ(nameFrom(Manager::loadLibrary(kFirst, "/never/opened.so")), kFirst);

    for (const char* name : {"one", "two"}) Manager::addLibEntry(name, identity);
    EXPECT_EQ(Manager::loadLibrary("two", ""), identity);
    // Removal goes by entry function, so both names leave at once. A later request starts afresh
    // and throws, as no such files exist, while the first library keeps its entry.
    Manager::removeLibEntries(identity);
    for (const char* name : {"one", "two"}) EXPECT_ZOV_THROW(Manager::loadLibrary(name, ""), ZOVException, 571011);
    EXPECT_EQ(nameFrom(Manager::loadLibrary(kFirst, "")), kFirst);
}

// In the tests below, the agent runs inside the initialiser, or the failing load, that writes the record.

TEST_F(Libraries, AnInitialiserGetsOthersButNotItself) {
    TraceCapture capture(ZOVTrace::VEB);
    Texts answers;
    capture.onRecord = [&](const TraceRecord&) {
        // Runs while the first library is still initialising. Asking for that one gives null, not
        // a wait for itself, and the second loads as usual.
        for (const char* name : {kFirst, kSecond}) answers.push_back(nameFrom(Manager::loadLibrary(name, "")));
    };
    EXPECT_EQ(nameFrom(Manager::loadLibrary(kFirst, "")), kFirst);
    EXPECT_EQ(answers, (Texts{"null", kSecond}));
}

TEST_F(Libraries, AnInitialiserDoesNotWaitForAThreadThatWaitsForIt) {
    TraceCapture capture(ZOVTrace::VEB);
    std::latch initialising(1);
    // Waits until the first library's initialiser runs, then claims the second library. It cannot
    // finish, because the initialising thread is inside the dynamic loader.
    std::thread other([&] {
        initialising.wait();
        EXPECT_EQ(nameFrom(Manager::loadLibrary(kSecond, "")), kSecond);
    });
    capture.onRecord = [&](const TraceRecord&) {
        initialising.count_down();
        zov_sleep(50);  // Lets the other thread claim the library and reach the dynamic loader's lock.
        // Waiting here for the other thread's claim would be a deadlock, since that thread needs
        // the loader's lock that this one holds.
        EXPECT_EQ(nameFrom(Manager::loadLibrary(kSecond, "")), kSecond);
    };
    Manager::loadLibrary(kFirst, "");
    other.join();

    // Taken away before fini(), whose "closed" records would otherwise run the agent again and
    // count the latch down below zero.
    capture.onRecord = nullptr;
    ZOVVEBGlobal::fini();
    EXPECT_EQ(capture.texts(), (Texts{"opened zov8testfirst", "closed zov8testsecond", "closed zov8testfirst"}));
}

TEST_F(Libraries, AFailedLoadThrowsThoughItsRecordHasGone) {
    TraceCapture capture(ZOVTrace::COMMON, ZOVTrace::EXCEPTION);
    // A failed load is recorded with a null entry function, so this removes the record while the
    // load is still reporting. The exception must not depend on it.
    capture.onRecord = [](const TraceRecord&) { Manager::removeLibEntries(nullptr); };
    EXPECT_ZOV_THROW(Manager::loadLibrary("absent", ""), ZOVException, 571011);
}

TEST_F(Libraries, AStickonKeepsOneOfTwoLibraries) {
    const TraceCapture capture(ZOVTrace::COMMON, ZOVTrace::MESSAGE);
    { const ZOVVEBLibraryStickon held("veb"); }
    // Names are matched with their case, so "VEB" is refused before a file is tried: the one
    // record that it adds is the last.
    EXPECT_ZOV_THROW(ZOVVEBLibraryStickon("VEB"), ZOVException, ZOV_ERR_INVALID_ARGUMENT, "invalid name");
    EXPECT_EQ(capture.texts(), (Texts{"Trying : libzov8veb_64.so", "libzov8veb_64.so", "Invalid name"}));
}

TEST_F(Libraries, TheT61SwitchOutlivesShutDownAndIsOffAfterStartUp) {
    EXPECT_FALSE(ZOVVEBGlobal::treatT61asLatin1());
    ZOVVEBGlobal::setT61asLatin1(true);
    // fini() leaves the switch as it was, so code that runs late in the shut-down still reads the
    // setting. The next init() puts it back to off.
    ZOVVEBGlobal::fini();
    EXPECT_TRUE(ZOVVEBGlobal::treatT61asLatin1());
    ZOVVEBGlobal::init();
    EXPECT_FALSE(ZOVVEBGlobal::treatT61asLatin1());
}

TEST(StartUp, ThroughASymbolicLinkTheLibraryTracesAndGivesItsRealPath) {
    const TempDir dir;
    ASSERT_EQ(symlink(buildPath("lib/libzov8veb_64.so").c_str(), (dir / "link.so").c_str()), 0);
    // Ends in the newline that realpath prints, so the probe's output must have the path on a line
    // of its own, followed by the version text.
    const std::string line = dir.run("realpath link.so");
    const std::string output =
        dir.run("ZOVALL_TRACE_FILE_NOT_SUPPORTED=trace " + buildPath("bin/runtime_load_probe") + " ./link.so");
    EXPECT_TRUE(output.starts_with(line + "@(#)CompanyName:")) << output;

    const auto records = parseTrace(dir.read("trace"));
    const Texts texts = tracedTexts(records);
    ASSERT_GE(texts.size(), 2U);
    EXPECT_EQ(texts.front() + "\n", line);
    EXPECT_EQ(texts.back(), "ZOV static initialization has completed.");
    // The very last record says that tracing was turned off. tracedTexts() leaves it out, which is
    // why the check above finds another text at the end.
    EXPECT_EQ(records.back().text, ">>>>> ZOVTrace turned off <<<<<");
}

TEST(ShutDown, AtExitClosesSiblingsAndWritesTheBufferedTrace) {
    const TempDir dir;
    const auto loadAndExit = [&] {
        // Runs in the child process that EXPECT_EXIT makes, so the trace of the test process
        // itself is not touched.
        ZOVTrace::s_defaultTracePtr->turnOn(0, ZOVTrace::VEB, ZOVTrace::ALL, (dir / "trace").c_str(), 0, 0);
        Manager::loadLibrary(kFirst, "");
        // std::exit() runs the exit handlers, which close the library and write out the trace. It
        // does not destroy local objects, so the child leaves the directory for the parent to
        // read.
        std::exit(0);
    };
    EXPECT_EXIT(loadAndExit(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(tracedTexts(parseTrace(dir.read("trace"))), (Texts{"opened zov8testfirst", "closed zov8testfirst"}));
}

}  // namespace
