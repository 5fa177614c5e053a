// The small text helpers shared by the services, the web container and the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/TextUtil.h"

namespace {

using namespace Platform::TextUtil;
using Pieces = std::vector<std::string>;

TEST(TextUtilTest, SplitKeepsEmptyPiecesAndLeavesTextWholeWithoutSeparator) {
    const struct {
        const char* text;
        const char* separator;
        Pieces pieces;
    } cases[] = {
        {"1.2.3", ".", {"1", "2", "3"}},
        {"a||b||", "||", {"a", "b", ""}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"a,b", "", {"a,b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, c.separator), c.pieces) << c.text << " / " << c.separator;
    }
}

TEST(TextUtilTest, ReplaceAllDoesNotRescanWhatItInserted) {
    const struct {
        const char* text;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"yes yes", "yes", "true", "true true"},
        {"aa", "a", "aa", "aaaa"},
        {"abc", "", "x", "abc"},
        {"abc", "b", "", "ac"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ReplaceAll(text, c.from, c.to);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(TextUtilTest, TrimAndCaseTouchOnlyAsciiSpaceAndLetters) {
    EXPECT_EQ(Trim(" \t 1.0 \r\n"), "1.0");
    EXPECT_EQ(Trim(" \n "), "");
    EXPECT_EQ(ToLowerAscii("HTTPS://Portal/\xC3\x84"), "https://portal/\xC3\x84");
    EXPECT_TRUE(Contains("https://portal/page", "portal"));
    EXPECT_FALSE(Contains("portal", "Portal"));
}

}  // namespace
