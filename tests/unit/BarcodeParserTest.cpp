// The barcode-text parser against the configured GS1-style tables: splitting, prefix keys, patterns,
// the choice of the display text, and what broken tables or patterns do.
#include "scanning/BarcodeParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/media/CodeReader.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "tests/support/CodePicture.h"

namespace Tessrin::IOS {
namespace {

const std::string GS(1, '\x1d');
const std::string CR(1, '\r');
const std::string RS(1, '\x1e');
const std::string EOT(1, '\x04');
const std::string AE = "\xC3\x84";             // "Ä": one character, two bytes
const std::string kGtin = "0104012345678901";  // AI 01 with its 14 digits: a fixed-length element
// An ISO/IEC 15434 message as a reader returns it: header, format envelopes, trailer.
const std::string kMessageHeader = "[)>" + RS;
const std::string kMessageTrailer = RS + EOT;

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
        ParseCase{"SplitCodeOfEighteenSetsNothing", "90ABCDE12345678901", "", "90ABCDE12345678901", true},
        // "Ä" is two bytes: the length is counted in characters.
        ParseCase{"SplitCodeOfSeventeenCharactersInEighteenBytes", "90" + AE + "BCDE1234567890", "1234567890",
                  "90" + AE + "BCDE1234567890", true},
        ParseCase{"SplitCodeOfSixteenCharactersInSeventeenBytesSetsNothing", "90" + AE + "BCD1234567890", "",
                  "90" + AE + "BCD1234567890", true},
        ParseCase{"LaterValueElementWins", "92FIRST" + GS + "92SECOND", "SECOND", "92FIRST" + GS + "92SECOND",
                  true},
        ParseCase{"CrMarkerSplitsAtReturnsOnly", Texts::CrSplitMarker + CR + "91A" + GS + "B" + CR + "10C",
                  "A" + GS + "B", Texts::CrSplitMarker + CR + "91A" + GS + "B" + CR + "10C", true},
        ParseCase{"MessageReadByItsOwnSeparators",
                  kMessageHeader + "06" + GS + "91VAL" + GS + "10LOT" + kMessageTrailer, "VAL",
                  kMessageHeader + "06" + GS + "91VAL" + GS + "10LOT" + kMessageTrailer, true},
        ParseCase{"MessageWithoutValueShowsItsAlternate",
                  kMessageHeader + "06" + GS + "10LOT" + GS + "240ADD" + kMessageTrailer, "", "ADD", false},
        ParseCase{"MessageWithReturnsInsideAnElement",
                  kMessageHeader + "06" + GS + "91V" + CR + "AL" + kMessageTrailer, "V\rAL",
                  kMessageHeader + "06" + GS + "91V" + CR + "AL" + kMessageTrailer, true},
        ParseCase{"MessageEnvelopeOfGs1ElementStrings",
                  kMessageHeader + "05" + GS + kGtin + "91VAL" + kMessageTrailer, "VAL",
                  kMessageHeader + "05" + GS + kGtin + "91VAL" + kMessageTrailer, true},
        ParseCase{"FixedLengthElementThenKeyedOne", kGtin + "91VAL", "VAL", kGtin + "91VAL", true},
        ParseCase{"ArticleNumberStaysWhole", "1112345610123", "1112345610123", "1112345610123", true},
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
    const auto wide = BarcodeParser::Instance().Parse("90" + AE + "BCDE1234567890");
    EXPECT_EQ(wide.ThirdAlternate, AE + "BCDE");
}

// GS1 element strings: an element of predefined length (AI 00, 01, 11-17, 20, 31xx-36xx, 41x, ...) needs
// no separator after it, so the keyed elements behind it are found too.
TEST(BarcodeParserTest, ElementsBehindAFixedLengthOneAreFound) {
    struct Case {
        std::string input;
        std::string batch;   // AI 10, the first alternate
        std::string serial;  // AI 21, the second alternate
    };
    const std::vector<Case> cases = {
        {kGtin + "10LOT42" + GS + "21SER", "LOT42", "SER"},
        {kGtin + "17261231" + "10LOT42", "LOT42", ""},
        {"00" + std::string("340123450000000018") + "21SER" + GS + "10LOT", "LOT", "SER"},
        {"3103" + std::string("000750") + "11" + "250101" + "21SER", "", "SER"},
        {"414" + std::string("0123450000012") + "20" + "07" + "10LOT", "LOT", ""},
        {kMessageHeader + "05" + GS + kGtin + "10LOT42" + GS + "21SER" + kMessageTrailer, "LOT42", "SER"},
        // Not element strings: a letter in a numeric element, or no application identifier behind it.
        {"01" + std::string("040123456789AB") + "10LOT42", "", ""},
        {kGtin + "LOT42", "", ""},
    };
    for (const auto& c : cases) {
        const auto result = BarcodeParser::Instance().Parse(c.input);
        EXPECT_EQ(result.FirstAlternate, c.batch) << BarcodeParser::MakeControlCharactersVisible(c.input);
        EXPECT_EQ(result.SecondAlternate, c.serial) << BarcodeParser::MakeControlCharactersVisible(c.input);
    }
}

// Pictures drawn by the barcode library's writer and read by the app's reader: the parser gets the
// texts in the shape the reader returns them (FNC1 as GS, the 15434 message with its separators).
TEST(BarcodeParserTest, CodesReadFromPicturesGiveTheirElements) {
    const std::string fnc1 = "\u00f1";  // the writer's FNC1 in Code 128
    const std::string message = kMessageHeader + "06" + GS + "91VAL" + GS + "10LOT" + kMessageTrailer;
    const struct {
        ZXing::BarcodeFormat format;
        std::string written;
        std::string read;
        std::string value;
        std::string batch;
    } cases[] = {
        {ZXing::BarcodeFormat::Code128, fnc1 + kGtin + "10LOT42" + fnc1 + "21SER",
         kGtin + "10LOT42" + GS + "21SER", "", "LOT42"},
        {ZXing::BarcodeFormat::DataMatrix, message, message, "VAL", "LOT"},
    };
    for (const auto& c : cases) {
        const auto codes =
            Platform::CodeReader::Read(TestSupport::CodePicture(c.format, c.written, 400, 120));
        ASSERT_EQ(codes.size(), 1u) << c.read;
        EXPECT_EQ(codes[0].text, c.read);
        const auto result = BarcodeParser::Instance().Parse(codes[0].text);
        EXPECT_EQ(result.Value, c.value) << c.read;
        EXPECT_EQ(result.FirstAlternate, c.batch) << c.read;
    }
}

TEST(BarcodeParserTest, MessageEnvelopesOfOtherFormatsGiveNoElements) {
    // Format 07 is free text, 09 binary data: neither is cut into keyed elements.
    for (const std::string& envelope :
         {std::string("07") + "91FREE", "09" + GS + "file" + GS + "none" + GS + "5" + GS + "91BIN"}) {
        const std::string input = kMessageHeader + envelope + kMessageTrailer;
        const auto result = BarcodeParser::Instance().Parse(input);
        EXPECT_EQ(result.Value, "") << BarcodeParser::MakeControlCharactersVisible(input);
        EXPECT_TRUE(result.Unparsed);
    }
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

TEST(BarcodeParserTest, PatternRowWithoutAPatternMakesTheTableUnreadable) {
    for (const char* table :
         {R"([null])", R"([5])", R"([{}])", R"([{"p":5}])", R"([{"p":"^Q"},null])", R"([{"p":"^Q"},{}])"}) {
        Texts::PatternTableJson = table;
        std::vector<std::string> lines;
        Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
        EXPECT_FALSE(BarcodeParser::Instance().FindPatternEntry("hello")) << table;
        const auto result = BarcodeParser::Instance().Parse("hello");
        Platform::Console::SetSink({});
        EXPECT_EQ(result.Value, "") << table;
        EXPECT_TRUE(result.Unparsed) << table;
        EXPECT_EQ(lines.size(), 2u) << table;
    }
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

// Tables made by iconv (tests/data/barcode/make-tables.sh): each encoding reads as the same text.
TEST(BarcodeParserTest, ResourceTablesInUtf8AndUtf16ReadAsTheSameText) {
    Platform::Sim::SimWorld world;
    // The tables live in the sources' test data, beside the application's resources.
    const auto folder = std::filesystem::path(Platform::Bundle::Main().ResourcePath()).parent_path() /
                        "tests" / "data" / "barcode";
    world.Provide(std::make_shared<Platform::Bundle>(folder.string()));
    const std::string word = "Gr\u00FC\u00DFe";  // two letters outside ASCII
    const std::string clef = "\U0001D11E";       // outside the basic plane: a surrogate pair in UTF-16
    const std::string expected =
        R"([{"pattern":"^)" + word + R"(-[0-9]+$","name":")" + word + " " + clef + R"("}])";
    for (const char* name :
         {"pattern-table-utf8.json", "pattern-table-utf16le.json", "pattern-table-utf16be.json"}) {
        const auto text = BarcodeParser::Instance().ReadResourceText(name);
        EXPECT_EQ(text, expected) << name;
        Texts::PatternTableJson = text;
        const auto entry = BarcodeParser::Instance().FindPatternEntry(word + "-42");
        ASSERT_TRUE(entry) << name;
        EXPECT_EQ(entry->Name, word + " " + clef) << name;
    }
    for (const char* name : {"broken-surrogate-utf16le.json", "odd-length-utf16be.json"}) {
        EXPECT_THROW((void)BarcodeParser::Instance().ReadResourceText(name), Platform::Error) << name;
    }
}

}  // namespace
}  // namespace Tessrin::IOS
