// For tests that change what lasts as long as the process, such as the default crypto provider.
#pragma once

#include "support/support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>

namespace zovtest {

/// Lowers the limit on the size of the files that the process writes, with this action for the signal that a write
/// beyond it raises, until the end of the scope. The default action ends the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes, sighandler_t handler = SIG_DFL) : handler_(std::signal(SIGXFSZ, handler)) {
        getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limit{bytes, old_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }

private:
    sighandler_t handler_;
    rlimit old_{};
};

/// Runs the current test alone in a new process, with variables given as "NAME=value", and takes over a failure.
inline void runInNewProcess(const std::string& variables = "") {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const CommandResult result = tryRun(variables + " /proc/" + std::to_string(getpid()) +
                                        "/exe --gtest_filter=" + test.test_suite_name() + "." + test.name() + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
}

/// Runs the current test over a copy of the main library with only these siblings beside it. False inside that run.
inline bool ranInInstallationOf(std::vector<std::string> libraries) {
    if (std::getenv("ZOV_TEST_INSTALLATION")) return false;
    const TempDir folder;
    libraries.emplace_back("zov8veb");
    for (const std::string& name : libraries) {
        folder.write("lib" + name + "_64.so", readFile(buildPath("lib/lib" + name + "_64.so")));
    }
    runInNewProcess("ZOV_TEST_INSTALLATION=1 LD_LIBRARY_PATH='" + folder.path() + "'");
    return true;
}

}  // namespace zovtest

/// The first statement of such a test. Under CTest it is already alone, and nothing is spawned.
#define ZOV_TEST_IN_OWN_PROCESS()                                                                         \
    do {                                                                                                  \
        if (testing::UnitTest::GetInstance()->test_to_run_count() > 1) return zovtest::runInNewProcess(); \
    } while (false)
