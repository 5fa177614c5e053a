// Values placed in scripts: each row is a value and the literal that must carry it.
#include <gtest/gtest.h>

#include <string>

#include "web/JsString.h"

namespace {

using Tessrin::IOS::JsString;

struct LiteralCase {
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique among the rows and hold just letters, digits or underscores.
    const char* name;
    // A std::string rather than a C string, because one row carries a NUL: it passes the length 5
    // to keep the bytes after it.
    std::string value;
    // Includes the enclosing quotes. The value a"b is expected as six characters: quote, a,
    // backslash, quote, b, quote.
    std::string literal;
};

class JsStringLiteralTest : public ::testing::TestWithParam<LiteralCase> {};

TEST_P(JsStringLiteralTest, EscapesWhatCouldEndTheLiteralOrTheScript) {
    EXPECT_EQ(JsString::Literal(GetParam().value), GetParam().literal);
}

// Malformed UTF-8 costs one U+FFFD per bad byte in these rows: E2 80 without its third byte gives
// two, and so does C0 A2, the overlong form of the double quote.
INSTANTIATE_TEST_SUITE_P(
    Values, JsStringLiteralTest,
    ::testing::Values(
        LiteralCase{"Empty", "", "\"\""}, LiteralCase{"Plain", "4006381333931", "\"4006381333931\""},
        LiteralCase{"DoubleQuoteEndsNothing", "a\"b", "\"a\\\"b\""},
        LiteralCase{"SingleQuote", "it's", "\"it\\'s\""},
        LiteralCase{"BackslashIsNotAnEscapeOfTheValue", "a\\\"", "\"a\\\\\\\"\""},
        LiteralCase{"LineFeed", "a\nb", "\"a\\nb\""}, LiteralCase{"CarriageReturn", "a\rb", "\"a\\rb\""},
        LiteralCase{"LineSeparator", "a\u2028b", "\"a\\u2028b\""},
        LiteralCase{"ParagraphSeparator", "a\u2029b", "\"a\\u2029b\""},
        LiteralCase{"ClosingScriptTag", "</script><script>alert(1)//",
                    "\"\\u003C/script>\\u003Cscript>alert(1)//\""},
        LiteralCase{"ScriptDataEscapeStart", "<!--<script>", "\"\\u003C!--\\u003Cscript>\""},
        LiteralCase{"SlashStays", "a/b", "\"a/b\""},
        LiteralCase{"OtherControlCharacters", std::string("a\0b\tc", 5), "\"a\\u0000b\\u0009c\""},
        LiteralCase{"MultibyteTextKept", "Grüße €", "\"Grüße €\""},
        LiteralCase{"FourByteCharacterKept", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        LiteralCase{"InvalidByteReplaced",
                    "a\xFF"
                    "b",
                    "\"a\xEF\xBF\xBD"
                    "b\""},
        LiteralCase{"TruncatedSequenceReplaced", "a\xE2\x80", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        LiteralCase{"OverlongQuoteDoesNotSlipThrough", "\xC0\xA2", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const ::testing::TestParamInfo<LiteralCase>& info) { return std::string(info.param.name); });

}  // namespace
