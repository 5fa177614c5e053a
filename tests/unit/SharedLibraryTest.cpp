/*
 * Runs SharedLibrary against the system's C library. Resolve fills a function pointer whose type
 * the caller declares, and a library or function that can't be found throws an Error whose message
 * contains the requested name.
 */
#include "platform/core/SharedLibrary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/Error.h"

namespace Platform {
namespace {

TEST(SharedLibraryTest, ResolvesAFunctionOfALoadedLibrary) {
    const SharedLibrary libc("libc.so.6");
    decltype(&::getpid) getpid = nullptr;

    libc.Resolve(getpid, "getpid");

    ASSERT_NE(getpid, nullptr);
    EXPECT_EQ(getpid(), ::getpid());
}

TEST(SharedLibraryTest, AMissingLibraryOrFunctionThrowsNamingIt) {
    try {
        const SharedLibrary missing("libtessrin-no-such-library.so.1");
        // FAIL records the failure and returns from the test, so it does not depend on the catch
        // below.
        FAIL() << "a missing library loaded";
    } catch (const Error& e) {
        EXPECT_NE(e.Message().find("libtessrin-no-such-library.so.1"), std::string::npos) << e.Message();
    }

    const SharedLibrary libc("libc.so.6");
    void (*function)() = nullptr;
    try {
        libc.Resolve(function, "tessrin_no_such_function");
        FAIL() << "a missing function resolved";
    } catch (const Error& e) {
        EXPECT_NE(e.Message().find("tessrin_no_such_function"), std::string::npos) << e.Message();
    }
    // A failed Resolve leaves the caller's pointer at the null it started with.
    EXPECT_EQ(function, nullptr);
}

}  // namespace
}  // namespace Platform
