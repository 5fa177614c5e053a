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

// User text is lowered as Unicode text, not byte by byte; text that is not UTF-8 keeps its bytes.
TEST(TextUtilTest, UserTextIsLoweredInFullUnicode) {
    const struct {
        std::string text;
        std::string lower;
    } cases[] = {
        {"ÖZTÜRK", "öztürk"},
        {"Anna.Meier@Example.ORG", "anna.meier@example.org"},
        {"ИВАНОВА", "иванова"},
        // The last sigma takes its final form.
        {"ΟΔΥΣΣΕΥΣ", "οδυσσευς"},
        {"STRAßE", "straße"},  // ß has no upper case of its own
        {"ISIK", "isik"},
        {"İstanbul", "i\u0307stanbul"},  // İ keeps its dot as a combining mark
        {"Ångström Ǆ", "ångström ǆ"},
        {"", ""},
        // Not UTF-8: ASCII letters only, every other byte as it was.
        {"\xC3\x96Z\xFFT\xC3\x9CRK", "\xC3\x96z\xFFt\xC3\x9Crk"},
        {"AB\xC3", "ab\xC3"},                // cut short
        {"\xED\xA0\x80X", "\xED\xA0\x80x"},  // an encoded surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToLowerText(c.text), c.lower) << c.text;
    }
}

}  // namespace
