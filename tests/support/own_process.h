// For tests that change what lasts as long as the process, such as the default crypto provider.
#pragma once

#include "support/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zovtest {

/// Runs the current test alone in a new process, with variables given as "NAME=value", and takes over a failure.
inline void runInNewProcess(const std::string& variables = "") {
    const testing::TestInfo& test = *testing::UnitTest::GetInstance()->current_test_info();
    const CommandResult result = tryRun(variables + " /proc/" + std::to_string(getpid()) +
                                        "/exe --gtest_filter=" + test.test_suite_name() + "." + test.name() + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
}

}  // namespace zovtest

/// The first statement of such a test. Under CTest it is already alone, and nothing is spawned.
#define ZOV_TEST_IN_OWN_PROCESS()                                                                         \
    do {                                                                                                  \
        if (testing::UnitTest::GetInstance()->test_to_run_count() > 1) return zovtest::runInNewProcess(); \
    } while (false)
