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
#include "platform/media/MetadataObject.h"
#include "platform/sdk/BarcodeKitCode.h"
#include "platform/sdk/BarcodeKitSymbology.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "tests/support/CodePicture.h"
#include "tests/support/SavedTexts.h"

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

// Tests that change the configured tables or the console's sink leave them as they found them.
class BarcodeParserTest : public ::testing::Test {
protected:
    ~BarcodeParserTest() override { Platform::Console::SetSink({}); }

    TestSupport::SavedTexts texts;
};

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
        ParseCase{"FixedLengthElementOfOrdinaryTextIsNotCut", kGtin + "91VAL", "", kGtin + "91VAL", true},
        ParseCase{"ArticleNumberStaysWhole", "1112345610123", "1112345610123", "1112345610123", true},
        ParseCase{"WithoutMarkerReturnsStayInside", "91A" + CR + "10C", "A\r10C", "91A\r10C", true},
        ParseCase{"PatternMatchTakesWholeElement", "AB12345678", "AB12345678", "AB12345678", true},
        ParseCase{"OtherKnownKeyIsIgnoredEvenWhenAPatternMatches", "0012345678901", "", "0012345678901",
                  true},
        ParseCase{"NothingRecognised", "hello", "", "hello", true}, ParseCase{"EmptyInput", "", "", "", true},
        ParseCase{"EmptyElementsAreKept", GS + GS + "10LOT", "", "LOT", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeParserTest, SplitCodeFillsHeadAndTail) {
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
TEST_F(BarcodeParserTest, ElementsBehindAFixedLengthOneAreFound) {
    constexpr auto kGs1 = BarcodeParser::CodeData::Gs1;
    struct Case {
        std::string input;
        std::string batch;   // AI 10, the first alternate
        std::string serial;  // AI 21, the second alternate
    };
    const std::vector<Case> cases = {
        {kGtin + "10LOT42" + GS + "21SER", "LOT42", "SER"},
        {kGtin + "17261231" + "10LOT42", "LOT42", ""},
        // Best before, then a batch: fourteen digits, the length of an article number.
        {"15261231" + std::string("10") + "4711", "4711", ""},
        {"15261231" + std::string("10") + "LOT", "LOT", ""},
        {"00" + std::string("340123450000000018") + "21SER" + GS + "10LOT", "LOT", "SER"},
        {"3103" + std::string("000750") + "11" + "250101" + "21SER", "", "SER"},
        {"414" + std::string("0123450000012") + "20" + "07" + "10LOT", "LOT", ""},
        {kMessageHeader + "05" + GS + kGtin + "10LOT42" + GS + "21SER" + kMessageTrailer, "LOT42", "SER"},
        // Not element strings: a letter in a numeric element, or no application identifier behind it.
        {"01" + std::string("040123456789AB") + "10LOT42", "", ""},
        {kGtin + "LOT42", "", ""},
    };
    for (const auto& c : cases) {
        const auto result = BarcodeParser::Instance().Parse(c.input, kGs1);
        EXPECT_EQ(result.FirstAlternate, c.batch) << BarcodeParser::MakeControlCharactersVisible(c.input);
        EXPECT_EQ(result.SecondAlternate, c.serial) << BarcodeParser::MakeControlCharactersVisible(c.input);
    }
}

// Ordinary codes (no FNC1 first) reach the page whole, however their digits begin: only GS1 data are
// cut after elements of predefined length. The same texts read as GS1 data are cut.
TEST_F(BarcodeParserTest, OnlyGs1DataAreCutAfterElementsOfPredefinedLength) {
    const struct {
        std::string text;
        std::string gs1Value;  // what the cut finds when the reader says GS1
    } cases[] = {
        {"2025930417", "0417"},              // AI 20 (4), then 93 with "0417"
        {"12345678912", "2"},                // AI 12 (8), then 91 with "2"
        {"012345678905", ""},                // a UPC-A: AI 01 would need 14 digits
        {"4006381333931", "4006381333931"},  // an EAN-13, found by the article-number pattern
    };
    for (const auto& c : cases) {
        const auto plain = BarcodeParser::Instance().Parse(c.text);
        EXPECT_EQ(plain.Text, c.text);
        EXPECT_TRUE(plain.Unparsed) << c.text;
        EXPECT_EQ(plain.Value, c.text.size() == 13 ? c.text : "") << c.text;
        EXPECT_EQ(BarcodeParser::Instance().Parse(c.text, BarcodeParser::CodeData::Gs1).Value, c.gs1Value)
            << c.text;
    }
}

// Known answers from the GS1 General Specifications' identifiers: each identifier whose first two
// digits give a predefined length, with its numeric data field of fixed length (00 SSCC: 18 digits;
// 01, 02 GTINs: 14; 11-17 dates: 6; 20 variant: 2; 310n-369n measures: 6; 410-417 GLNs: 13; the
// reserved heads 03, 04, 14, 18, 19 with the lengths the standard's figure keeps for them). Each is
// followed directly by a batch (10): the cut falls exactly after the data field.
TEST_F(BarcodeParserTest, EveryPredefinedLengthOfTheStandardIsCutExactly) {
    const struct {
        std::string identifier;
        std::size_t digits;
    } identifiers[] = {
        {"00", 18},  {"01", 14},  {"02", 14},  {"03", 14},  {"04", 16},  {"11", 6},   {"12", 6},
        {"13", 6},   {"14", 6},   {"15", 6},   {"16", 6},   {"17", 6},   {"18", 6},   {"19", 6},
        {"20", 2},   {"3100", 6}, {"3105", 6}, {"3202", 6}, {"3300", 6}, {"3365", 6}, {"3401", 6},
        {"3500", 6}, {"3570", 6}, {"3601", 6}, {"3695", 6}, {"410", 13}, {"411", 13}, {"412", 13},
        {"413", 13}, {"414", 13}, {"415", 13}, {"416", 13}, {"417", 13},
    };
    for (const auto& id : identifiers) {
        const std::string element = id.identifier + std::string(id.digits, '7');
        const auto result = BarcodeParser::Instance().Parse(element + "10LOT", BarcodeParser::CodeData::Gs1);
        EXPECT_EQ(result.FirstAlternate, "LOT") << id.identifier;
        // One digit short, the batch's key is read as data: nothing is found.
        const auto shorter = BarcodeParser::Instance().Parse(element.substr(0, element.size() - 1) + "10LOT",
                                                             BarcodeParser::CodeData::Gs1);
        EXPECT_EQ(shorter.FirstAlternate, "") << id.identifier;
    }
    // Examples written as the standard writes them, "(AI)data" joined without separators.
    const struct {
        std::string input;
        std::string batch;
        std::string serial;
    } examples[] = {
        // (01)95012345678903(3103)000123(10)ABC123
        {"0195012345678903" + std::string("3103000123") + "10ABC123", "ABC123", ""},
        // (00)106141411234567897(21)12345
        {"00106141411234567897" + std::string("2112345"), "", "12345"},
        // (01)09521234543213(15)210630(10)AB-123
        {"0109521234543213" + std::string("15210630") + "10AB-123", "AB-123", ""},
        // (17)250101(10)1234: fourteen digits in all
        {"17250101" + std::string("101234"), "1234", ""},
    };
    for (const auto& e : examples) {
        const auto result = BarcodeParser::Instance().Parse(e.input, BarcodeParser::CodeData::Gs1);
        EXPECT_EQ(result.FirstAlternate, e.batch) << e.input;
        EXPECT_EQ(result.SecondAlternate, e.serial) << e.input;
    }
}

// End of transmission ends the message: nothing after it joins the last element or makes another.
TEST_F(BarcodeParserTest, MessageEndsAtEndOfTransmission) {
    for (const std::string& input :
         {kMessageHeader + "06" + GS + "91VAL" + kMessageTrailer + "92JUNK",
          kMessageHeader + "06" + GS + "91VAL" + EOT + "X" + GS + "92JUNK",
          kMessageHeader + "06" + GS + "91VAL" + EOT + RS + "06" + GS + "92JUNK"}) {
        const auto result = BarcodeParser::Instance().Parse(input);
        EXPECT_EQ(result.Value, "VAL") << BarcodeParser::MakeControlCharactersVisible(input);
    }
}

// Pictures drawn by the barcode library's writer and read by the app's reader: the parser gets the
// texts in the shape the reader returns them (FNC1 as GS, the 15434 message with its separators).
TEST_F(BarcodeParserTest, CodesReadFromPicturesGiveTheirElements) {
    const std::string fnc1 = "\u00f1";  // the writer's FNC1 in Code 128
    const std::string message = kMessageHeader + "06" + GS + "91VAL" + GS + "10LOT" + kMessageTrailer;
    const struct {
        ZXing::BarcodeFormat format;
        std::string written;
        std::string read;
        bool gs1;
        std::string value;
        std::string batch;
    } cases[] = {
        {ZXing::BarcodeFormat::Code128, fnc1 + kGtin + "10LOT42" + fnc1 + "21SER",
         kGtin + "10LOT42" + GS + "21SER", true, "", "LOT42"},
        {ZXing::BarcodeFormat::DataMatrix, message, message, false, "VAL", "LOT"},
        // Ordinary codes whose digits start like element strings stay whole.
        {ZXing::BarcodeFormat::Code128, "2025930417", "2025930417", false, "", ""},
        {ZXing::BarcodeFormat::Code128, "12345678912", "12345678912", false, "", ""},
        {ZXing::BarcodeFormat::Code128, kGtin + "10LOT42", kGtin + "10LOT42", false, "", ""},
        {ZXing::BarcodeFormat::UPCA, "012345678905", "012345678905", false, "", ""},
        // Article numbers whose digits start with a key stay whole; a 13-digit one is the pattern's value.
        {ZXing::BarcodeFormat::EAN13, "9300605123458", "9300605123458", false, "9300605123458", ""},
        {ZXing::BarcodeFormat::EAN8, "91234568", "91234568", false, "", ""},
        {ZXing::BarcodeFormat::UPCA, "912345678908", "912345678908", false, "", ""},
        {ZXing::BarcodeFormat::UPCE, "10123454", "10123454", false, "", ""},
        // So do ITF-14 case codes; an ITF of another length is cut as before.
        {ZXing::BarcodeFormat::ITF, "91012345678907", "91012345678907", false, "", ""},
        {ZXing::BarcodeFormat::ITF, "10012345678902", "10012345678902", false, "", ""},
        {ZXing::BarcodeFormat::ITF, "9112345678", "9112345678", false, "12345678", ""},
    };
    for (const auto& c : cases) {
        const auto codes =
            Platform::CodeReader::Read(TestSupport::CodePicture(c.format, c.written, 400, 120));
        ASSERT_EQ(codes.size(), 1u) << c.read;
        EXPECT_EQ(codes[0].text, c.read);
        EXPECT_EQ(codes[0].gs1, c.gs1) << c.read;
        const auto result = BarcodeParser::Instance().Parse(
            codes[0].text, BarcodeParser::DataOf(codes[0].format, codes[0].gs1, codes[0].text));
        EXPECT_EQ(result.Value, c.value) << c.read;
        EXPECT_EQ(result.FirstAlternate, c.batch) << c.read;
        if (!c.gs1 && c.value.empty()) {
            EXPECT_EQ(result.Text, c.read);
        }
    }
}

// An EAN or UPC symbol or an ITF-14 case code holds one article number: the prefix table never cuts it,
// whatever its digits start with, while the same digits in another symbology keep the prefix walk.
TEST_F(BarcodeParserTest, ArticleNumbersAreNeverCutByThePrefixTable) {
    const struct {
        std::string format;
        std::string text;
        std::string value;      // as an article number: the pattern table's whole-element value or none
        std::string codeValue;  // the same text read as a Code 128
        std::string codeText;
    } cases[] = {
        {"EAN-13", "9300605123458", "9300605123458", "00605123458", "9300605123458"},
        {"EAN-13", "9123456789013", "9123456789013", "23456789013", "9123456789013"},
        {"EAN-13", "1012345678904", "1012345678904", "", "12345678904"},
        {"EAN-13", "2400123456780", "2400123456780", "", "0123456780"},
        {"EAN-8", "91234568", "", "234568", "91234568"},
        {"UPC-A", "912345678908", "", "2345678908", "912345678908"},
        {"UPC-E", "10123454", "", "", "123454"},
        {"EAN-13", "4006381333931", "4006381333931", "4006381333931", "4006381333931"},
        {"ITF", "91012345678907", "", "012345678907", "91012345678907"},
        {"ITF", "10012345678902", "", "", "012345678902"},
        {"ITF", "21012345678908", "", "", "012345678908"},
        {"ITF", "24001234567895", "", "", "01234567895"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format + " " + c.text);
        const auto article =
            BarcodeParser::Instance().Parse(c.text, BarcodeParser::DataOf(c.format, false, c.text));
        EXPECT_EQ(article.Value, c.value);
        EXPECT_EQ(article.Text, c.text);
        EXPECT_TRUE(article.Unparsed);
        EXPECT_TRUE(article.FirstAlternate.empty() && article.SecondAlternate.empty() &&
                    article.ThirdAlternate.empty());
        const auto code =
            BarcodeParser::Instance().Parse(c.text, BarcodeParser::DataOf("Code128", false, c.text));
        EXPECT_EQ(code.Value, c.codeValue);
        EXPECT_EQ(code.Text, c.codeText);
    }
    // An ordinary Code 128 still gives the value behind its key.
    EXPECT_EQ(BarcodeParser::Instance()
                  .Parse("9112345678", BarcodeParser::DataOf("Code128", false, "9112345678"))
                  .Value,
              "12345678");
}

// Only an ITF of exactly 14 digits with a right check digit is a case code; any other ITF is walked.
TEST_F(BarcodeParserTest, OtherItfCodesKeepThePrefixWalk) {
    const struct {
        std::string text;
        std::string value;
        std::string shown;
    } cases[] = {
        {"91012345678900", "012345678900", "91012345678900"},        // check digit wrong
        {"910123456789", "0123456789", "910123456789"},              // 12 digits
        {"9101234567890128", "01234567890128", "9101234567890128"},  // 16 digits
        {"1001234567890", "", "01234567890"},                        // 13 digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BarcodeParser::DataOf("ITF", false, c.text), BarcodeParser::CodeData::Text);
        const auto result =
            BarcodeParser::Instance().Parse(c.text, BarcodeParser::DataOf("ITF", false, c.text));
        EXPECT_EQ(result.Value, c.value);
        EXPECT_EQ(result.Text, c.shown);
    }
}

TEST_F(BarcodeParserTest, EachEngineSaysWhichCodesHoldArticleNumbers) {
    using Data = BarcodeParser::CodeData;
    for (const char* format : {"EAN-13", "EAN-8", "UPC-A", "UPC-E"}) {
        EXPECT_EQ(BarcodeParser::DataOf(Platform::MachineReadableCodeObject(format, "1")),
                  Data::ArticleNumber)
            << format;
        const auto symbology = Platform::BarcodeKitSymbologyFromReaderFormat(format);
        EXPECT_EQ(BarcodeParser::DataOf(Platform::BarcodeKitCode({'1'}, "1", symbology)), Data::ArticleNumber)
            << format;
    }
    EXPECT_EQ(BarcodeParser::DataOf(Platform::MachineReadableCodeObject("Code128", "1", true)), Data::Gs1);
    EXPECT_EQ(BarcodeParser::DataOf(Platform::MachineReadableCodeObject("ITF", "1")), Data::Text);
    const std::string caseCode = "10012345678902";
    EXPECT_EQ(BarcodeParser::DataOf(Platform::MachineReadableCodeObject("ITF", caseCode)),
              Data::ArticleNumber);
    EXPECT_EQ(BarcodeParser::DataOf(Platform::BarcodeKitCode({caseCode.begin(), caseCode.end()}, caseCode,
                                                             Platform::kSymbologyItf)),
              Data::ArticleNumber);
    // The same digits in a Code 128 are not a case code.
    EXPECT_EQ(BarcodeParser::DataOf(Platform::MachineReadableCodeObject("Code128", caseCode)), Data::Text);
    EXPECT_EQ(BarcodeParser::DataOf(Platform::MachineReadableCodeObject("DataBar", "1", true)), Data::Gs1);
    EXPECT_EQ(BarcodeParser::DataOf(Platform::BarcodeKitCode({'1'}, "1", Platform::kSymbologyCode128, true)),
              Data::Gs1);
    EXPECT_EQ(BarcodeParser::DataOf(Platform::BarcodeKitCode({'1'}, "1", Platform::kSymbologyQr)),
              Data::Text);
}

TEST_F(BarcodeParserTest, MessageEnvelopesOfOtherFormatsGiveNoElements) {
    // Format 07 is free text, 09 binary data: neither is cut into keyed elements.
    for (const std::string& envelope :
         {std::string("07") + "91FREE", "09" + GS + "file" + GS + "none" + GS + "5" + GS + "91BIN"}) {
        const std::string input = kMessageHeader + envelope + kMessageTrailer;
        const auto result = BarcodeParser::Instance().Parse(input);
        EXPECT_EQ(result.Value, "") << BarcodeParser::MakeControlCharactersVisible(input);
        EXPECT_TRUE(result.Unparsed);
    }
}

TEST_F(BarcodeParserTest, LastMatchingPatternIsTheEntryFound) {
    Texts::PatternTableJson =
        R"([{"p":"^A","name":"first"},{"p":"Z$","name":"second"},{"p":"^Q","name":"none"}])";
    const auto entry = BarcodeParser::Instance().FindPatternEntry("ABCZ");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Name, "second");
    EXPECT_EQ(BarcodeParser::Instance().Parse("ABCZ").Value, "ABCZ");
}

TEST_F(BarcodeParserTest, PatternThatDoesNotCompileEndsTheSearchWithWhatWasFound) {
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

TEST_F(BarcodeParserTest, BacktrackingPatternHitsTheMatchLimitInsteadOfHanging) {
    Texts::PatternTableJson = R"([{"p":"^(a+)+$","name":"runaway"}])";
    const std::string input = std::string(40, 'a') + "b";
    const auto result = BarcodeParser::Instance().Parse(input);
    EXPECT_EQ(result.Value, "");
    EXPECT_TRUE(result.Unparsed);
    EXPECT_EQ(result.Text, input);
}

TEST_F(BarcodeParserTest, UnreadablePrefixTableLeavesTheWholeInput) {
    for (const char* table : {"not json", R"({"prefix":"91"})", R"([{"prefix":91}])"}) {
        Texts::PrefixTableJson = table;
        const auto result = BarcodeParser::Instance().Parse("91ABC" + GS + "10X");
        EXPECT_EQ(result.Value, "") << table;
        EXPECT_EQ(result.Text, "91ABC" + GS + "10X") << table;
        EXPECT_TRUE(result.Unparsed) << table;
    }
}

TEST_F(BarcodeParserTest, PrefixRowWithoutKeyMatchesNothing) {
    Texts::PrefixTableJson = R"([{"prefix":"91"},{"prefix":null},{"prefix":"10"}])";
    const auto result = BarcodeParser::Instance().Parse("91ABC" + GS + "10X");
    // A row without a key matches no element; the others still work.
    EXPECT_EQ(result.Value, "ABC");
}

// A row without a pattern ends the search as a pattern that does not compile does: the rows before it
// still count, it and the rows after it match nothing.
TEST_F(BarcodeParserTest, PatternRowWithoutAPatternEndsTheSearchWithWhatWasFound) {
    const struct {
        const char* table;
        const char* found;  // the entry's name, "" for none
    } cases[] = {
        {R"([null])", ""},
        {R"([5])", ""},
        {R"([{}])", ""},
        {R"([{"p":5}])", ""},
        {R"([{"p":"^Q"},null])", ""},
        {R"([{"p":"^h","name":"first"},{}])", "first"},
        {R"([{"p":"^h","name":"first"},null,{"p":"o$","name":"later"}])", "first"},
        {R"([{"p":"^h","name":"first"},{"p":"o$","name":"second"},{"p":[]}])", "second"},
    };
    for (const auto& c : cases) {
        Texts::PatternTableJson = c.table;
        std::vector<std::string> lines;
        Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
        const auto entry = BarcodeParser::Instance().FindPatternEntry("hello");
        const auto result = BarcodeParser::Instance().Parse("hello");
        Platform::Console::SetSink({});
        EXPECT_EQ(entry ? entry->Name : "", c.found) << c.table;
        EXPECT_EQ(result.Value, *c.found != 0 ? "hello" : "") << c.table;
        EXPECT_EQ(lines.size(), 2u) << c.table;
    }
}

TEST_F(BarcodeParserTest, UnreadablePatternTableOnlyLosesThePatterns) {
    Texts::PatternTableJson = "[";
    EXPECT_EQ(BarcodeParser::Instance().Parse("AB12345678").Value, "");
    EXPECT_EQ(BarcodeParser::Instance().Parse("91ABC").Value, "ABC");
}

TEST_F(BarcodeParserTest, ControlCharactersMadeVisibleInOrder) {
    const std::string input = std::string("A") + '\x04' + "B" + '\x1d' + "C" + '\x1e';
    EXPECT_EQ(BarcodeParser::MakeControlCharactersVisible(input),
              "A" + Texts::EotDisplayText + "B" + Texts::GsDisplayText + "C" + Texts::RsDisplayText);
}

TEST_F(BarcodeParserTest, RemoveControlCharactersKeepsGroupSeparatorsUnlessAsked) {
    const std::string input = std::string("A") + '\x04' + "B" + '\x1d' + "C" + '\x1e' + "xx";
    EXPECT_EQ(BarcodeParser::Instance().RemoveControlCharacters(input, "xx"),
              "AB\x1d"
              "C");
    EXPECT_EQ(BarcodeParser::Instance().RemoveControlCharacters(input, GS), "ABCxx");
}

TEST_F(BarcodeParserTest, MissingResourceIsAnError) {
    EXPECT_THROW(BarcodeParser::Instance().ReadResourceText("no-such-table.json"), std::exception);
}

// Tables made by iconv (tests/data/barcode/make-tables.sh): each encoding reads as the same text.
TEST_F(BarcodeParserTest, ResourceTablesInUtf8AndUtf16ReadAsTheSameText) {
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
