// Console lines and the test sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Console.h"

namespace {

TEST(ConsoleTest, ASinkThatWritesToTheConsoleDoesNotDeadlock) {
    std::vector<std::string> seen;
    Platform::Console::SetSink([&](const std::string& line) {
        seen.push_back(line);
        if (line == "outer") {
            Platform::Console::WriteLine("inner");
        }
    });
    Platform::Console::WriteLine("outer");
    Platform::Console::SetSink({});
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "inner"}));
}

TEST(ConsoleTest, ASinkMayReplaceItself) {
    int calls = 0;
    Platform::Console::SetSink([&](const std::string&) {
        ++calls;
        Platform::Console::SetSink({});
    });
    Platform::Console::WriteLine("once");
    Platform::Console::WriteLine("twice");
    EXPECT_EQ(calls, 1);
}

// Whoever writes the line (an error message, a debug trace), a URL's user information is not in it.
TEST(ConsoleTest, NoLineCarriesAUrlsUserInformation) {
    std::vector<std::string> seen;
    Platform::Console::SetSink([&](const std::string& line) { seen.push_back(line); });
    Platform::Console::WriteLine("Cannot open https://user:secret@example.org/reset/TOKEN: no handler");
    Platform::Console::SetSink({});
    EXPECT_EQ(seen,
              (std::vector<std::string>{"Cannot open https://***@example.org/reset/TOKEN: no handler"}));
}

}  // namespace
