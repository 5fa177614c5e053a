// The barcode-text parser against the configured GS1-style tables: splitting, prefix keys, patterns,
// the choice of the display text, and what broken tables or patterns do.
#include "scanning/BarcodeParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

const std::string GS(1, '\x1d');
const std::string CR(1, '\r');

struct ParseCase {
    const char* name;
    std::string input;
    std::string value;
    std::string text;
    bool unparsed;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class BarcodeParserCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(BarcodeParserCases, FindsValueTextAndFlag) {
    const auto& c = GetParam();
    const auto result = BarcodeParser::Instance().Parse(c.input);
    EXPECT_EQ(result.Value, c.value);
    EXPECT_EQ(result.Text, c.text);
    EXPECT_EQ(result.Unparsed, c.unparsed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BarcodeParserCases,
    ::testing::Values(
        ParseCase{"NoSeparatorIsOneElement", "91ABC", "ABC", "91ABC", true},
        ParseCase{"ValueWithAlternateKeepsWholeInputAsText", "91ABC" + GS + "10XYZ", "ABC",
                  "91ABC" + GS + "10XYZ", true},
        ParseCase{"ThirdAlternateWinsOverFirst", "10X" + GS + "240Z", "", "Z", false},
        ParseCase{"SecondAlternateWinsOverFirstWhateverTheOrder", "21Y" + GS + "10X", "", "Y", false},
        ParseCase{"Gs1BatchAndSerialAroundValue", "91ABC123" + GS + "10LOT42" + GS + "21SER9", "ABC123",
                  "91ABC123" + GS + "10LOT42" + GS + "21SER9", true},
        ParseCase{"SplitCodeOfSeventeen", "90ABCDE1234567890", "1234567890", "90ABCDE1234567890", true},
        ParseCase{"SplitCodeOfSixteenSetsNothing", "90ABCDE123456789", "", "90ABCDE123456789", true},
        ParseCase{"LaterValueElementWins", "92FIRST" + GS + "92SECOND", "SECOND", "92FIRST" + GS + "92SECOND",
                  true},
        ParseCase{"CrMarkerSplitsAtReturnsOnly", "[)>" + CR + "91A" + GS + "B" + CR + "10C", "A" + GS + "B",
                  "[)>" + CR + "91A" + GS + "B" + CR + "10C", true},
        ParseCase{"WithoutMarkerReturnsStayInside", "91A" + CR + "10C", "A\r10C", "91A\r10C", true},
        ParseCase{"PatternMatchTakesWholeElement", "AB12345678", "AB12345678", "AB12345678", true},
        ParseCase{"OtherKnownKeyIsIgnoredEvenWhenAPatternMatches", "0012345678901", "", "0012345678901",
                  true},
        ParseCase{"NothingRecognised", "hello", "", "hello", true}, ParseCase{"EmptyInput", "", "", "", true},
        ParseCase{"EmptyElementsAreKept", GS + GS + "10LOT", "", "LOT", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BarcodeParserTest, SplitCodeFillsHeadAndTail) {
    const auto result = BarcodeParser::Instance().Parse("90ABCDE1234567890");
    EXPECT_EQ(result.ThirdAlternate, "ABCDE");
    EXPECT_EQ(result.Value, "1234567890");
    const auto shorter = BarcodeParser::Instance().Parse("90ABCDE123456789");
    EXPECT_EQ(shorter.ThirdAlternate, "");
}

TEST(BarcodeParserTest, LastMatchingPatternIsTheEntryFound) {
    Texts::PatternTableJson =
        R"([{"p":"^A","name":"first"},{"p":"Z$","name":"second"},{"p":"^Q","name":"none"}])";
    const auto entry = BarcodeParser::Instance().FindPatternEntry("ABCZ");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, "second");
    EXPECT_EQ(BarcodeParser::Instance().Parse("ABCZ").Value, "ABCZ");
}

TEST(BarcodeParserTest, PatternThatDoesNotCompileEndsTheSearchWithWhatWasFound) {
    Texts::PatternTableJson =
        R"([{"p":"^A","name":"first"},{"p":"(","name":"broken"},{"p":"Z$","name":"later"}])";
    std::vector<std::string> lines;
    Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
    const auto entry = BarcodeParser::Instance().FindPatternEntry("ABCZ");
    Platform::Console::SetSink({});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, "first");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("compile"), std::string::npos);
}

TEST(BarcodeParserTest, BacktrackingPatternHitsTheMatchLimitInsteadOfHanging) {
    Texts::PatternTableJson = R"([{"p":"^(a+)+$","name":"runaway"}])";
    const std::string input = std::string(40, 'a') + "b";
    const auto result = BarcodeParser::Instance().Parse(input);
    EXPECT_EQ(result.Value, "");
    EXPECT_TRUE(result.Unparsed);
    EXPECT_EQ(result.Text, input);
}

TEST(BarcodeParserTest, UnreadablePrefixTableLeavesTheWholeInput) {
    for (const char* table : {"not json", R"({"prefix":"91"})", R"([{"prefix":91}])"}) {
        Texts::PrefixTableJson = table;
        const auto result = BarcodeParser::Instance().Parse("91ABC" + GS + "10X");
        EXPECT_EQ(result.Value, "") << table;
        EXPECT_EQ(result.Text, "91ABC" + GS + "10X") << table;
        EXPECT_TRUE(result.Unparsed) << table;
    }
}

TEST(BarcodeParserTest, PrefixRowWithoutKeyMatchesNothing) {
    Texts::PrefixTableJson = R"([{"prefix":"91"},{"prefix":null},{"prefix":"10"}])";
    const auto result = BarcodeParser::Instance().Parse("91ABC" + GS + "10X");
    // A row without a key matches no element; the others still work.
    EXPECT_EQ(result.Value, "ABC");
}

TEST(BarcodeParserTest, UnreadablePatternTableOnlyLosesThePatterns) {
    Texts::PatternTableJson = "[";
    EXPECT_EQ(BarcodeParser::Instance().Parse("AB12345678").Value, "");
    EXPECT_EQ(BarcodeParser::Instance().Parse("91ABC").Value, "ABC");
}

TEST(BarcodeParserTest, ControlCharactersMadeVisibleInOrder) {
    const std::string input = std::string("A") + '\x04' + "B" + '\x1d' + "C" + '\x1e';
    EXPECT_EQ(BarcodeParser::MakeControlCharactersVisible(input),
              "A" + Texts::EotDisplayText + "B" + Texts::GsDisplayText + "C" + Texts::RsDisplayText);
}

TEST(BarcodeParserTest, RemoveControlCharactersKeepsGroupSeparatorsUnlessAsked) {
    const std::string input = std::string("A") + '\x04' + "B" + '\x1d' + "C" + '\x1e' + "xx";
    EXPECT_EQ(BarcodeParser::Instance().RemoveControlCharacters(input, "xx"),
              "AB\x1d"
              "C");
    EXPECT_EQ(BarcodeParser::Instance().RemoveControlCharacters(input, GS), "ABCxx");
}

TEST(BarcodeParserTest, MissingResourceIsAnError) {
    EXPECT_THROW(BarcodeParser::Instance().ReadResourceText("no-such-table.json"), std::exception);
}

}  // namespace
}  // namespace Tessrin::IOS
