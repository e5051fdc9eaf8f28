// For tests that change what lasts as long as the process, such as the default crypto provider.
#pragma once

#include "support/support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zovtest {

/// False if the current test is the only one in its process, as under CTest. Otherwise runs it in a new process,
/// takes over a failure, and gives true.
inline bool ranInOwnProcess() {
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    if (all.test_to_run_count() == 1) return false;
    const testing::TestInfo& test = *all.current_test_info();
    const CommandResult result = tryRun("/proc/" + std::to_string(getpid()) +
                                        "/exe --gtest_filter=" + test.test_suite_name() + "." + test.name() + " 2>&1");
    EXPECT_EQ(result.status, 0) << result.output;
    return true;
}

}  // namespace zovtest

/// The first statement of such a test.
#define ZOV_TEST_IN_OWN_PROCESS()               \
    do {                                        \
        if (zovtest::ranInOwnProcess()) return; \
    } while (false)
