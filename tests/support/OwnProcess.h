#pragma once

// Some state lives once per process and has no way back: a library loaded at its first use, a list
// read at first use, a warning given once. A test of such state runs in a process of its own (this
// program again, that test alone), as ctest runs every test, and its result is reported here; so the
// whole program may also run in one process, in any order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace TestSupport {

inline std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// False when this process runs this test alone (as under ctest, or as the child below): the caller goes
// on with the test here. Otherwise the test runs in a child process and its result is reported here;
// true tells the caller to stop (TESSRIN_IN_OWN_PROCESS does so in a fixture's SetUp).
inline bool RanInOwnProcess() {
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 1) {
        return false;
    }
    const std::string name = CurrentTestName();
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string filter = "--gtest_filter=" + name;
        ::execl("/proc/self/exe", "/proc/self/exe", filter.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    EXPECT_TRUE(waited && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in its own process (its output is above)";
    return true;
}

}  // namespace TestSupport

// In a fixture's SetUp: each test of the fixture runs in a process of its own.
#define TESSRIN_IN_OWN_PROCESS()                  \
    if (TestSupport::RanInOwnProcess()) {         \
        GTEST_SKIP() << "ran in its own process"; \
    }
