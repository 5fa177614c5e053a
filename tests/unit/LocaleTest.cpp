#include "platform/foundation/Locale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Platform {
namespace {

TEST(LocaleTest, NumbersAreTheShortestRoundTripTextWithTheLocalesSeparator) {
    const struct {
        double value;
        const char* separator;
        const char* text;
    } cases[] = {
        {52.5, ".", "52.5"},
        {52.5, ",", "52,5"},
        {-0.125, ",", "-0,125"},
        {13, ",", "13"},
        {0.1, ",", "0,1"},
        {48.858222, "\xD9\xAB",
         "48\xD9\xAB"
         "858222"},
        {1e-7, ",", "1e-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Locale(c.separator).NumberText(c.value), c.text) << c.value;
    }
}

// Only the C locales are installed on a bare machine: an unknown locale name keeps the C conventions.
TEST(LocaleTest, TheUsersLocaleComesFromTheEnvironment) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(Locale::FromEnvironment().DecimalSeparator(), ".");
    ::setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
    EXPECT_EQ(Locale::FromEnvironment().DecimalSeparator(), ".");
    ::unsetenv("LC_ALL");
}

// A German user writes a decimal comma: the locale is compiled by glibc's own localedef into a folder of
// the test's, which LOCPATH points at.
TEST(LocaleTest, AGermanUserGetsADecimalComma) {
    const std::string folder = ::testing::TempDir() + "locales-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string compile = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' > /dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) {
        GTEST_SKIP() << "cannot compile the de_DE locale here (localedef and its sources)";
    }
    ::setenv("LOCPATH", folder.c_str(), 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(Locale::FromEnvironment().NumberText(52.5), "52,5");
    ::unsetenv("LC_ALL");
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
}

TEST(LocaleTest, WithoutABackendTheCurrentLocaleWritesAPoint) {
    EXPECT_EQ(Locale::Current().NumberText(52.5), "52.5");
}

}  // namespace
}  // namespace Platform
