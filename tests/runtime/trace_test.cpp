// The trace and its records.
#include "support/trace.h"
#include "support/expect.h"
#include "support/own_process.h"

#include <zov/runtime/zovdiagnostics.h>
#include <zov/runtime/zovstrstream.h>
#include <zov/runtime/zovsystem.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

using namespace zovtest;

namespace {

using Texts = std::vector<std::string>;

// Checks the bytes and records that a trace writes, how it opens, limits, rotates and cuts its
// files, and how it passes records to agents. Many tests turn a ZOVTrace on for the fixture's
// path, write through say() and read the files back with records(); others collect records in
// memory. Without NOBUFFERING records may wait in a buffer, so those tests turn the trace off or
// fill the file before they read it. Where a signal could kill the process, or two processes must
// compete, the writing happens in forked children that answer through their exit status.
constexpr char kSource[] = "trace_test";
constexpr unsigned int kAll = ZOVTrace::ALL;

int say(ZOVTrace& trace, const std::string& text) {
    return trace.write(kSource, 1, ZOVTrace::COMMON, ZOVTrace::MESSAGE, text.c_str());
}

// Gives each test a directory and a trace path of its own. The environment belongs to the whole
// process, so the destructor removes what a test has set there.
class Trace : public testing::Test {
protected:
    ~Trace() override {
        for (const char* variable : variables_) unsetenv(variable);
    }

    void setVariable(const char* variable, const std::string& value) {
        variables_.push_back(variable);
        setenv(variable, value.c_str(), 1);
    }
    // The suffix chooses the file: none for the one being written, ".1" for the one rotated last,
    // and higher numbers for older ones.
    std::vector<TraceRecord> records(const std::string& suffix = "") { return parseTrace(readFile(path + suffix)); }
    size_t fileCount() { return listFiles(dir.path()).size(); }
    // A renamed file keeps its inode and a copy gets a new one, which is how the rotation test
    // tells them apart. A missing file gives 0.
    ino_t inode(const std::string& suffix = "") {
        struct stat status = {};
        stat((path + suffix).c_str(), &status);
        return status.st_ino;
    }
    /// A record that fills a file of 4096 bytes by itself.
    static std::string filler(char mark) { return std::string(4096, mark); }

    // Must stay before the path, which is initialised from it.
    TempDir dir;
    const std::string path = dir / "trace";

private:
    // Holds pointers and no copies, so a name must live as long as the fixture, as string literals
    // do.
    std::vector<const char*> variables_;
};

TEST_F(Trace, RecordsHaveTheDocumentedBytes) {
    ZOVTrace trace(ZOVTrace::NOBUFFERING, kAll, kAll, path.c_str(), 0, 0);
    // Nothing is buffered, so the opening records are already in the file, and the bytes of this
    // test start after them.
    const size_t header = readFile(path).size();
    const std::time_t before = std::time(nullptr);
    EXPECT_EQ(trace.write("./zovveb/src/zovtrace", 12, ZOVTrace::ASN, ZOVTrace::MESSAGE, "hello"), 1);
    EXPECT_EQ(trace.write(ZOVTrace::ASN, nullptr, 0, ZOVTrace::VALCHAIN, "", 0), 1);

    const std::string bytes = readFile(path).substr(header);
    // The first record has 16 bytes of head, 34 of fields and 64 digits of extension. The fields
    // are three numbers (12 bytes), the source without its folders (8), two numbers (8) and
    // "hello" with its null byte (6). The last number, 0x46 or 70, covers the text and the
    // extension, 6 + 64. The second record has neither source, text nor extension, which leaves 16
    // + 20 bytes.
    ASSERT_EQ(bytes.size(), 114U + 36U);
    EXPECT_EQ(toHex(bytes.substr(0, 4)), "00000002");
    EXPECT_EQ(bytes.substr(16, 34),
              fromHex("00000001 00000000 00000008") + "zovtrace" + fromHex("0000000c 00000046") + "hello" + '\0');
    EXPECT_EQ(bytes.substr(50, 64).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(bytes.substr(114 + 16), fromHex("00000008 00000000 00000000 00000000 00000000"));

    const TraceRecord record = parseTrace(bytes)[0];
    EXPECT_EQ(record.process, zov_getpid());
    EXPECT_GE(record.seconds, before);
    // Offsets count the 32 bytes that the 64 digits stand for. The seconds of the head come again
    // at 8, and from 16 on the thread's number is itself written in hexadecimal digits.
    EXPECT_EQ(std::stoul(toHex(record.extension.substr(8, 4)), nullptr, 16), record.seconds);
    EXPECT_LT(std::stoul(toHex(record.extension.substr(12, 2)), nullptr, 16), 1000U);
    EXPECT_EQ(toHex(record.extension.substr(14, 2)), "0010");
    EXPECT_EQ(std::stoul(record.extension.substr(16), nullptr, 16), zov_gettid());
}

TEST_F(Trace, AFileOpensAndClosesWithRecordsAboutTheTrace) {
    ZOVTrace trace(ZOVTrace::NOCOPY, 0x1F, ZOVTrace::ENTRY, path.c_str(), 0, 0);
    EXPECT_EQ(readFile(path), "") << "records wait in the buffer";
    EXPECT_EQ(trace.turnOff(), 1);

    const auto all = records();
    // Four records come from turning on and one from turning off. Other tests rely on these
    // numbers too.
    ASSERT_EQ(all.size(), 5U);
    for (const TraceRecord& record : all) EXPECT_EQ(record.component, 0x80000002U);
    EXPECT_EQ(all[0].text, ">>>>> ZOVTrace turned on  <<<<<");
    EXPECT_TRUE(all[1].text.starts_with("\nInternalName: zov8veb\nFileVersion: ")) << all[1].text;
    EXPECT_EQ(all[2].text + "\n", run("uname -snrvm"));
    EXPECT_TRUE(
        all[3].text.starts_with("Options = 2\nComponentFilter = 1f\nEventFilter = c0000000\nusingAgent = no\n"
                                "usingAtomicSwapMutex = 0\nLocal time = "))
        << all[3].text;
    EXPECT_EQ(all[4].text, ">>>>> ZOVTrace turned off <<<<<");

    EXPECT_EQ(trace.getFileName(), "");
    EXPECT_EQ(trace.getFileSize() + trace.getFileCount() + trace.getOptions(), 0U);
    EXPECT_EQ(trace.write(ZOVTrace::COMMON, kSource, 1, ZOVTrace::MESSAGE, "late", 4), 0);
}

TEST_F(Trace, TurningOnAppliesLimitsAndTheSettersDoNot) {
    // Each row has the size and count asked for, then those in force. Zeros choose the defaults,
    // 100 bytes are raised to 4096 and one file to two, and 5000 files are cut to 1000.
    const unsigned long cases[][4] = {
        {0, 0, 26214400, 2}, {100, 1, 4096, 2}, {4097, 3, 4097, 3}, {4096, 5000, 4096, 1000}};
    ZOVTrace trace;
    for (const auto& row : cases) {
        // Gives 1 even though the file cannot be opened, so success here says nothing about the
        // file. The name is stored with "x/.." already resolved.
        EXPECT_EQ(trace.turnOn(0, kAll, kAll, (dir / "x/../trace").c_str(), row[0], row[1]), 1);
        EXPECT_EQ(trace.getFileSize(), row[2]);
        EXPECT_EQ(trace.getFileCount(), row[3]);
    }
    EXPECT_EQ(trace.getFileName().getStr(), path);
    // A setter takes the value as it is. Tests below use this to get a single file, which turnOn()
    // would raise to two.
    EXPECT_EQ(trace.setFileSize(100), 100U);
    EXPECT_EQ(trace.getFileSize(), 100U);

    // The folder "x" does not exist, so nothing was opened, and nothing may be left over for the next file.
    EXPECT_EQ(say(trace, "lost"), 0);
    trace.turnOn(0, kAll, kAll, path.c_str(), 0, 0);
    trace.turnOff();
    // Just the five records of one opening and closing: neither "lost" nor anything from the four
    // failed openings.
    EXPECT_EQ(records().size(), 5U);
}

TEST_F(Trace, TheEnvironmentOverridesTheArguments) {
    ZOVTrace trace;
    EXPECT_EQ(trace.turnOnEnv("ZOV_TEST_TRACE", 0, kAll, kAll), 0);

    setVariable("ZOV_TEST_TRACE", path);
    setVariable("ZOVTRACE_COMMON", "yes");
    setVariable("ZOVTRACE_DB", "YES");
    setVariable("ZOVTRACE_ASN", "YESSIR");
    setVariable("ZOVTRACE_MESSAGE", "NO");
    setVariable("ZOVTRACE_NOBUFFERING", "Yes");
    setVariable("ZOV_TRACE_FILE_SIZE", "abc");
    setVariable("ZOV_TRACE_FILE_NUMBER", " -1 file");
    setVariable("ZOV_TRACE_KEEPSTARTUP", "TRUE");
    EXPECT_EQ(trace.turnOnEnv("ZOV_TEST_TRACE", ZOVTrace::NOCOPY, kAll, ZOVTrace::EXIT | ZOVTrace::MESSAGE), 1);
    // The variables replace the arguments and are not added to them. NOCOPY, which prints as 2,
    // has given way to NOBUFFERING, and of all components COMMON and DB remain. "yes" counts in
    // any case of letters, but "YESSIR" does not.
    EXPECT_TRUE(records().back().text.starts_with("Options = 1\nComponentFilter = 9\nEventFilter = c0000001\n"));
    // "abc" is no number, so the default size applies.
    EXPECT_EQ(trace.getFileSize(), ZOVTrace::defaultFileSize);
    EXPECT_EQ(trace.getFileCount(), 999U);
}

TEST_F(Trace, StreamsAndExceptionsAreWrittenIfTheFiltersAgree) {
    TraceRecorder agent;
    ZOVTrace trace;
    trace.setAgent(&agent);
    trace.setFilter(ZOVTrace::DB, ZOVTrace::MESSAGE | ZOVTrace::EXCEPTION);

    zovstrstream::ostrstream own;
    std::ostringstream standard;
    // An empty stream makes no record, even where the filters agree.
    EXPECT_EQ(trace.write(kSource, 1, ZOVTrace::DB, ZOVTrace::MESSAGE, standard), 0);
    standard << "standard";
    EXPECT_EQ(trace.write(kSource, 1, ZOVTrace::DB, ZOVTrace::MESSAGE, standard), 1);
    EXPECT_EQ(trace.write(kSource, 1, ZOVTrace::KRY, ZOVTrace::MESSAGE, standard), 0);
    EXPECT_EQ(trace.write(kSource, 1, ZOVTrace::DB, ZOVTrace::VALCHAIN, standard), 0);
    for (const char* part : {"a", "b"}) {
        own << part;
        // Writing must neither empty the stream nor stop it from growing: the first round records
        // "a", the second "ab".
        trace.write(kSource, 1, ZOVTrace::DB, ZOVTrace::MESSAGE, own);
    }
    ZOVASNException("asnbase", 7, ASN_NO_MEMORY, "why").trace(ZOVTrace::DB, trace);
    ZOVException("here", 8, 571000).trace(ZOVTrace::DB, trace);
    // The filter has no KRY, so the exception at 9 is missing from the texts below.
    ZOVException("here", 9, 571000).trace(ZOVTrace::KRY, trace);

    EXPECT_EQ(agent.texts(), (Texts{"standard", "a", "ab", "ZOVASNException(ASN_NO_MEMORY), in asnbase[7]:  why",
                                    "ZOVException(571000), in here[8]"}));
}

TEST_F(Trace, NestedScopesPairTheirDepths) {
    TraceCapture capture;
    {
        ZOV_TRACE_SCOPE(ZOVTrace::KRY, "outer");
        const ZOVTraceSentry inner(kSource, 1, ZOVTrace::KRY, "inner");
        ZOV_TRACE_MESSAGE(ZOVTrace::KRY, "n=" << 5);
    }
    std::string seen;
    for (const TraceRecord& record : capture.records) {
        // Turns each record into a mark, its depth and its text. The message has the depth of the
        // scope around it, 2, and the exits come in reverse, because the inner sentry is destroyed
        // first.
        seen += record.event == ZOVTrace::ENTRY ? '>' : record.event == ZOVTrace::EXIT ? '<' : ' ';
        seen += std::to_string(record.depth) + record.text;
        EXPECT_EQ(record.source, record.event == ZOVTrace::EXIT ? "" : kSource);
        EXPECT_EQ(record.thread, capture.records[0].thread);
    }
    EXPECT_EQ(seen, ">1outer>2inner 2n=5<2inner<1outer");
}

TEST_F(Trace, NoTextIsBuiltForARecordThatIsNotWanted) {
    int built = 0;
    // The macros have to ask the filters before they evaluate their argument, or this increment
    // would run. It is tried without a capture and then with one that wants DB alone.
    ZOV_TRACE_MESSAGE(ZOVTrace::KRY, ++built);
    ZOV_TRACE_EXCEPTION(ZOVTrace::KRY, ZOVException(kSource, ++built, 0));
    const TraceCapture capture(ZOVTrace::DB);
    ZOV_TRACE_MESSAGE(ZOVTrace::KRY, ++built);
    EXPECT_EQ(built, 0);
}

TEST_F(Trace, LeavesErrnoAlone) {
    TraceCapture capture;
    // Stands for a trace whose own work fails: errno is changed during each record, and the scope
    // has to put the caller's value back.
    capture.onRecord = [](const TraceRecord&) { errno = EIO; };
    errno = EACCES;
    { ZOV_TRACE_SCOPE(ZOVTrace::KRY, "failing"); }
    EXPECT_EQ(errno, EACCES);
}

TEST_F(Trace, AnAgentThatTracesAndThrowsDuplicatesAndLosesNothing) {
    TraceRecorder agent;
    ZOVTrace trace(0, kAll, kAll, path.c_str(), 0, 0);
    trace.setAgent(&agent);
    // An agent set after the opening is still given the four opening records.
    EXPECT_EQ(agent.records.size(), 4U);
    agent.onRecord = [&](const TraceRecord& record) {
        // Traces from within the agent's own call. Such a record goes to the file but not back to
        // the agent, which would otherwise call itself without end.
        say(trace, "saw " + record.text.substr(0, 3));
        throw 1;
    };
    EXPECT_EQ(say(trace, "one"), 1);
    EXPECT_EQ(say(trace, filler('x')), 1);

    EXPECT_EQ(agent.texts(), (Texts{"one", filler('x')}));
    // "saw one" follows its cause, while "saw xxx" comes before the large record that caused it.
    // The exception thrown by the agent costs no record and does not reach the caller of say().
    EXPECT_EQ(tracedTexts(records()), (Texts{"one", "saw one", "saw xxx", filler('x')}));
    // Detached first, so that nothing written while the trace is destroyed can reach a callback
    // that throws.
    trace.setAgent(nullptr);
}

TEST_F(Trace, OnlyACallersOwnFirstFailureAgentCounts) {
    struct Own : ZOVInertKELPCallBackAgent {
        int operator()() const override { return 7; }
    } own;
    ZOVTrace trace;
    trace.setKELPAgent(&own);
    EXPECT_TRUE(trace.isKELP());
    EXPECT_EQ(trace.doKELP(), 7);
    // Null brings back the state without a caller's agent, in which doKELP() answers 0.
    trace.setKELPAgent(nullptr);
    EXPECT_FALSE(trace.isKELP());
    EXPECT_EQ(trace.doKELP(), 0);
}

TEST_F(Trace, RotationKeepsTheNewestFilesByCopyingOrRenaming) {
    for (const unsigned int options : {0U, ZOVTrace::NOCOPY}) {
        ZOVTrace& trace = *ZOVTrace::s_defaultTracePtr;  // It would also get any record made while rotating.
        trace.turnOn(options, kAll, kAll, path.c_str(), 4096, 3);
        for (const char mark : {'a', 'b', 'c'}) {
            const ino_t before = inode();
            EXPECT_EQ(say(trace, filler(mark)), 1);
            // With NOCOPY the full file is renamed, so its inode moves to ".1". Otherwise its
            // content is copied there and the file at the path stays the same one.
            EXPECT_EQ(inode(options ? ".1" : ""), before);
        }
        EXPECT_EQ(fileCount(), 3U);
        // After 'a', 'b' and 'c' the third rotation has pushed 'a' out: ".1" holds 'c', ".2" holds
        // 'b', and the current file has just the two records that begin a file after a rotation.
        EXPECT_EQ(tracedTexts(records(".1")), Texts{filler('c')});
        EXPECT_EQ(tracedTexts(records(".2")), Texts{filler('b')});
        ASSERT_EQ(records().size(), 2U);
        EXPECT_TRUE(records()[1].text.starts_with("Options = "));
        trace.turnOff();
    }
}

TEST_F(Trace, TheStartOfATraceCanBeKeptForGood) {
    setVariable("ZOV_TRACE_KEEPSTARTUP", "YES");
    ZOVTrace trace(0, kAll, kAll, path.c_str(), 4096, 3);
    for (const char mark : {'a', 'b', 'c', 'd', 'e'}) say(trace, filler(mark));
    // The kept file comes on top of the three that rotate. 'a' stays in ".3" with the opening
    // records, while 'b' to 'e' move through the others, which leaves 'e' in ".1" and 'd' in ".2".
    EXPECT_EQ(fileCount(), 4U);
    EXPECT_EQ(tracedTexts(records(".3")), Texts{filler('a')});
    EXPECT_EQ(tracedTexts(records(".2")), Texts{filler('d')});
}

TEST_F(Trace, ASingleFileIsCutWhenFull) {
    ZOVTrace trace(ZOVTrace::NOBUFFERING, kAll, kAll, path.c_str(), 4096, 2);
    // Set after the opening, because turnOn() accepts no count below two.
    trace.setFileCount(1);
    say(trace, filler('a'));
    say(trace, "after");
    EXPECT_EQ(fileCount(), 1U);
    EXPECT_EQ(tracedTexts(records()), Texts{"after"});
}

TEST_F(Trace, AFileThatCannotBeCutJustGrows) {
    const int file = memfd_create("trace", MFD_ALLOW_SEALING);
    // The seal makes every attempt to shorten the file fail, while it may still grow. The trace
    // reaches it by name through /proc.
    ASSERT_EQ(fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    const std::string name = "/proc/self/fd/" + std::to_string(file);
    ZOVTrace trace(0, kAll, kAll, name.c_str(), 4096, 2);
    trace.setFileCount(1);
    EXPECT_EQ(say(trace, filler('a')), 1);
    // Four opening records, the filler, and the two that begin a file after a cut, here simply
    // added behind the rest.
    EXPECT_EQ(parseTrace(readFile(name)).size(), 4U + 1 + 2);
    close(file);
}

// Beyond the limit a write would raise SIGXFSZ, which kills the process.
TEST_F(Trace, AFileSizeLimitStopsTheFileWithOneLineOnStandardError) {
    constexpr rlim_t kLimit = 20000;
    const std::string errors = dir / "errors";
    // Growing to the limit, buffered or not, and rotating until a record larger than the limit comes.
    const std::pair<unsigned int, unsigned long> cases[] = {{0, 1 << 20}, {ZOVTrace::NOBUFFERING, 1 << 20}, {0, 4096}};
    for (const auto& [options, fileSize] : cases) {
        SCOPED_TRACE("options " + std::to_string(options) + ", size " + std::to_string(fileSize));
        const pid_t child = fork();
        if (child == 0) {
            // Done before the limit is set, so that the parent can read later what the trace said
            // on standard error.
            dup2(open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
            const FileSizeLimit limit(kLimit);
            ZOVTrace trace(options, kAll, kAll, path.c_str(), fileSize, 2);
            // A record takes more than 364 bytes, so 200 of them pass the limit well before the
            // end. Record 100 is larger than the limit by itself.
            for (int i = 0; i < 200; ++i) say(trace, std::to_string(i) + std::string(i == 100 ? 30000 : 300, '.'));
            trace.turnOff();
            // Leaves without running destructors, so the child cannot remove the directory that
            // the parent still needs.
            _exit(0);
        }
        int status = -1;
        waitpid(child, &status, 0);
        // The raw status is 0 only after a normal exit with 0, so a death by SIGXFSZ fails here as
        // well.
        ASSERT_EQ(status, 0) << "the process lives on";

        const std::string said = readFile(errors);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_TRUE(said.ends_with("\n") && mentions(said, path) && mentions(said, "limit")) << said;
        // A rotating trace has dropped its oldest records, so counting starts at the first one
        // still in ".1". A growing file must start at 0.
        int next = fileSize < kLimit ? std::stoi(tracedTexts(records(".1")).at(0)) : 0;
        for (const char* suffix : {".1", ""}) {
            if (fileSize >= kLimit && *suffix) continue;
            EXPECT_LE(readFile(path + suffix).size(), kLimit);
            for (const std::string& text : tracedTexts(records(suffix))) EXPECT_EQ(std::stoi(text), next++);
        }
        // A growing file reaches the limit after fewer than 55 records, so only the rotating one
        // gets as far as record 100.
        EXPECT_EQ(next == 100, fileSize < kLimit) << "the large record stops a rotating file, and nothing follows";
        EXPECT_GT(next, 30);
        // The next case must not find files of this one.
        for (const std::string& file : listFiles(dir.path())) unlink(file.c_str());
    }
}

// Standard error may be a file that the limit binds too, and a notice written across it would raise SIGXFSZ.
TEST_F(Trace, TheNoticeAtTheFileSizeLimitSparesAStandardErrorThatIsFull) {
    constexpr rlim_t kLimit = 20000;
    const std::string errors = dir / "errors";
    struct Case {
        const char* name;
        int flags;
        off_t size;
        off_t offset;
    };
    // A write at the limit raises the signal, and one that passes it is cut short there and then raises it.
    const Case cases[] = {{"appending at the limit", O_APPEND, kLimit, 0},
                          {"appending short of the limit", O_APPEND, kLimit - 10, 0},
                          {"at the limit beyond the end", 0, 0, kLimit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t child = fork();
        if (child == 0) {
            const int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | c.flags, 0600);
            // The size and offset are prepared while the limit is not yet in force. Exit status 2
            // tells a failed preparation from a failed trace.
            if (ftruncate(file, c.size) != 0 || lseek(file, c.offset, SEEK_SET) != c.offset) _exit(2);
            // The copy shares the offset and the O_APPEND flag with the original, so standard
            // error stands exactly where the case puts it.
            dup2(file, STDERR_FILENO);
            const FileSizeLimit limit(kLimit);
            ZOVTrace trace(0, kAll, kAll, path.c_str(), 1 << 20, 2);
            for (int i = 0; i < 100; ++i) say(trace, std::to_string(i) + std::string(300, '.'));
            trace.turnOff();
            _exit(0);
        }
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(status, 0);

        // The size must be as prepared, since even part of a notice would change it. In the last
        // case a write at the offset would have made the empty file longer.
        EXPECT_EQ(readFile(errors).size(), static_cast<size_t>(c.size)) << "no notice is cut at the limit";
        EXPECT_LE(readFile(path).size(), kLimit);
        int next = 0;
        for (const std::string& text : tracedTexts(records())) EXPECT_EQ(std::stoi(text), next++);
        EXPECT_GT(next, 30);
        for (const std::string& file : listFiles(dir.path())) unlink(file.c_str());
    }
}

TEST_F(Trace, TwoProcessesTearNoRecord) {
    const auto writeInChild = [&](unsigned int options) {
        const pid_t child = fork();
        // Only the parent returns from here; the child writes its records and ends in _exit().
        if (child != 0) return child;
        ZOVTrace trace(options, kAll, kAll, path.c_str(), 4096, 3);
        int written = 0;
        // The lengths run from 0 to 299 dots, so records end at ever different places in the file.
        // Each say() has to give 1 for the sum to reach 3000.
        for (int i = 0; i < 3000; ++i) written += say(trace, std::to_string(i) + std::string(i * 37 % 300, '.'));
        trace.turnOff();
        _exit(written == 3000 ? 0 : 1);
    };
    // Both children are started while the list is built, before the first wait, so they write and
    // rotate the same files at the same time, one buffered and one not.
    for (const pid_t child : {writeInChild(0), writeInChild(ZOVTrace::NOBUFFERING)}) {
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_EQ(status, 0);
    }

    EXPECT_EQ(fileCount(), 3U);
    std::map<uint32_t, int> lastOfProcess;
    // Oldest file first, so that the numbers of each process rise.
    for (const char* suffix : {".2", ".1", ""}) {
        for (const TraceRecord& record : records(suffix)) {
            // These are records about the trace itself, whose text does not start with a number.
            if (record.thread == 0) continue;
            const int number = std::stoi(record.text);
            // The first record seen of a process sets the start, since earlier ones may have been
            // rotated away: 2950 stores 2949, which is raised to 2950. From then on each number
            // must follow the last, so a lost or repeated record fails.
            EXPECT_EQ(++lastOfProcess.try_emplace(record.process, number - 1).first->second, number);
        }
    }
    ASSERT_FALSE(lastOfProcess.empty());
    // Holds for each process that still has records; the files of one that finished early may all
    // be gone.
    for (const auto& last : lastOfProcess) EXPECT_EQ(last.second, 2999);
}

}  // namespace
