// The two scanning paths on camera-like frames. Full-size linear labels once ended the process inside
// the barcode library with the camera's settings; they are read now. Over a fixed set of turned, noisy
// and blurred scenes each path reads at least as many codes as zxing-cpp alone and zbar alone, and
// hands over no wrong text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/media/CodeReader.h"
#include "platform/media/ConfirmingCodeReader.h"
#include "tests/support/CameraScenes.h"

namespace {

using TestSupport::CameraFrame;
using TestSupport::Label;

const std::vector<std::string> kKitFormats = {"EAN-13", "EAN-8",  "UPC-A",   "UPC-E", "DataMatrix",
                                              "QRCode", "Code39", "Code128", "ITF"};

bool Has(const std::vector<Platform::ReadCode>& codes, const std::string& text) {
    for (const auto& code : codes) {
        if (code.text == text) {
            return true;
        }
    }
    return false;
}

int Wrong(const std::vector<Platform::ReadCode>& codes, const std::string& text) {
    int wrong = 0;
    for (const auto& code : codes) {
        wrong += code.text != text ? 1 : 0;
    }
    return wrong;
}

TEST(CameraReadingTest, FullSizeLinearLabelsOnNoisyFramesAreReadWithTheCameraSettings) {
    struct Row {
        const char* name;
        ZXing::BarcodeFormat format;
        std::string text;
        std::string expected;
        int width;
    };
    const std::vector<Row> rows = {
        {"Code 128", ZXing::BarcodeFormat::Code128, "Hello 128", "Hello 128", 900},
        {"ITF", ZXing::BarcodeFormat::ITF, "12345678901231", "12345678901231", 900},
        {"GS1 Code 128", ZXing::BarcodeFormat::Code128,
         "\u00f1"
         "010401234567890110LOT42",
         "010401234567890110LOT42", 1000},
    };
    for (const auto& row : rows) {
        for (const std::uint32_t seed : {1u, 2u}) {
            for (const int blur : {0, 1}) {
                const auto frame = CameraFrame({Label{row.format, row.text, 0.5, 0.5, row.width, 300, 0}},
                                               {1280, 720, 10, blur, seed});
                const auto codes = Platform::CodeReader::Read(frame);
                const auto read =
                    std::find_if(codes.begin(), codes.end(),
                                 [&](const Platform::ReadCode& code) { return code.text == row.expected; });
                ASSERT_NE(read, codes.end()) << row.name << " seed " << seed << " blur " << blur;
                EXPECT_TRUE(read->confirmed) << row.name;
            }
        }
    }
}

struct Tally {
    int reads = 0;
    int misreads = 0;
};

// A path sees the scene as a camera does: frame after frame until it hands a code over (two here).
void RunPath(Platform::ConfirmingCodeReader& reader, const Platform::VideoFrame& first,
             const std::function<const Platform::VideoFrame&()>& second, const std::string& expected,
             Tally& tally, bool& read) {
    auto codes = reader.Read(first);
    if (codes.empty()) {
        codes = reader.Read(second());
    }
    read = Has(codes, expected);
    tally.reads += read ? 1 : 0;
    tally.misreads += Wrong(codes, expected);
}

TEST(CameraReadingTest, EachPathReadsWhatEitherReaderReadsAloneAndNeverMisreads) {
    Tally zxing;
    Tally zbar;
    Tally camera;
    Tally kit;
    std::ostringstream table;
    for (const auto& scene : TestSupport::CameraScenes(640, 480)) {
        const auto first = CameraFrame({scene.label}, scene.look);
        // The next frame differs in its noise; made only for a path that needs it.
        std::optional<Platform::VideoFrame> next;
        const auto second = [&]() -> const Platform::VideoFrame& {
            if (!next) {
                auto look = scene.look;
                look.seed += 1000;
                next = CameraFrame({scene.label}, look);
            }
            return *next;
        };

        const auto zxingCodes = Platform::CodeReader::ReadZxing(first, {}, 0);
        const auto zbarCodes = Platform::CodeReader::ReadZbar(first, {}, 0);
        zxing.reads += Has(zxingCodes, scene.expected) ? 1 : 0;
        zxing.misreads += Wrong(zxingCodes, scene.expected);
        zbar.reads += Has(zbarCodes, scene.expected) ? 1 : 0;
        zbar.misreads += Wrong(zbarCodes, scene.expected);

        Platform::ConfirmingCodeReader cameraPath({}, 0);
        // The kit reads every code of a frame and chooses among them afterwards.
        Platform::ConfirmingCodeReader kitPath(kKitFormats, 0);
        bool cameraRead = false;
        bool kitRead = false;
        RunPath(cameraPath, first, second, scene.expected, camera, cameraRead);
        RunPath(kitPath, first, second, scene.expected, kit, kitRead);
        table << scene.name << ": zxing " << Has(zxingCodes, scene.expected) << " zbar "
              << Has(zbarCodes, scene.expected) << " camera " << cameraRead << " kit " << kitRead << "\n";
    }
    SCOPED_TRACE(table.str());
    EXPECT_EQ(camera.misreads, 0);
    EXPECT_EQ(kit.misreads, 0);
    EXPECT_GE(camera.reads, zxing.reads);
    EXPECT_GE(camera.reads, zbar.reads);
    EXPECT_GE(kit.reads, zxing.reads);
    EXPECT_GE(kit.reads, zbar.reads);
    // The set is hard enough to tell readers apart: neither reads everything alone.
    const int scenes = static_cast<int>(TestSupport::CameraScenes(640, 480).size());
    EXPECT_LT(zxing.reads, scenes);
    EXPECT_LT(zbar.reads, scenes);
    RecordProperty("camera_reads", camera.reads);
    RecordProperty("kit_reads", kit.reads);
    RecordProperty("zxing_reads", zxing.reads);
    RecordProperty("zbar_reads", zbar.reads);
}

// zxing-cpp reads one linear code a pass, the upper of two labels; zbar reads both. The lower code is
// then a single reader's read, as on a camera frame with two labels.
Platform::VideoFrame UnderAnother(ZXing::BarcodeFormat format, const std::string& text,
                                  const Label& upper = {ZXing::BarcodeFormat::Code128, "ABCDEFGHIJ", 0.5, 0.3,
                                                        600, 180, 0}) {
    const int width =
        format == ZXing::BarcodeFormat::EAN8 || format == ZXing::BarcodeFormat::UPCE ? 400 : 600;
    return CameraFrame({upper, Label{format, text, 0.5, 0.75, width, 180, 0}}, {1280, 720, 0, 0, 1});
}

const Platform::ReadCode* Find(const std::vector<Platform::ReadCode>& codes, const std::string& text) {
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [&](const Platform::ReadCode& code) { return code.text == text; });
    return found == codes.end() ? nullptr : &*found;
}

// The codes that pieces of other codes pass for.
struct ShortCode {
    ZXing::BarcodeFormat format;
    std::string text;
};
const ShortCode kEan8{ZXing::BarcodeFormat::EAN8, "96385074"};
const ShortCode kUpce{ZXing::BarcodeFormat::UPCE, "01234565"};
const ShortCode kItf{ZXing::BarcodeFormat::ITF, "12345678901231"};

// A path shown the frame again and again never passes the text.
void ExpectNeverPasses(const std::vector<std::string>& formats, const Platform::VideoFrame& frame,
                       const std::string& text) {
    Platform::ConfirmingCodeReader reader(formats, 0);
    for (std::size_t i = 0; i <= Platform::ConfirmingCodeReader::kRecentFrames + 1; ++i) {
        EXPECT_FALSE(Has(reader.Read(frame), text)) << text << " passed on frame " << i + 1;
    }
}

// ITF, EAN-8 and UPC-E pass only when both readers read them: zbar alone, however often (the frame and
// its smoothed copy, frame after frame), never vouches for them.
TEST(CameraReadingTest, ShortCodesReadByOneReaderNeverPass) {
    for (const auto& c : {kEan8, kUpce, kItf}) {
        const auto frame = UnderAnother(c.format, c.text);
        ASSERT_FALSE(Has(Platform::CodeReader::ReadZxing(frame, {}, 0), c.text)) << c.text;
        ASSERT_TRUE(Has(Platform::CodeReader::ReadZbar(frame, {}, 0), c.text)) << c.text;
        const auto read = Platform::CodeReader::Read(frame);
        ASSERT_NE(Find(read, c.text), nullptr) << c.text;
        EXPECT_FALSE(Find(read, c.text)->confirmed) << c.text;
        ASSERT_NE(Find(read, "ABCDEFGHIJ"), nullptr);
        EXPECT_TRUE(Find(read, "ABCDEFGHIJ")->confirmed);

        for (const auto& [formats, maxCodes] :
             {std::pair{std::vector<std::string>{}, 0}, std::pair{kKitFormats, 0}}) {
            Platform::ConfirmingCodeReader reader(formats, maxCodes);
            for (std::size_t i = 0; i <= Platform::ConfirmingCodeReader::kRecentFrames + 1; ++i) {
                const auto passed = reader.Read(frame);
                EXPECT_FALSE(Has(passed, c.text)) << c.text << " passed on frame " << i + 1;
                EXPECT_TRUE(Has(passed, "ABCDEFGHIJ")) << c.text;
            }
        }
    }
}

// A short code zbar reads on the frame and again on its smoothed copy is still one reader's read. Here
// zxing-cpp reads only the Code 128 above it, which zbar loses in the noise: zbar's second look, at the
// smoothed frame, runs (it confirms the Code 128) and reads the short code again.
TEST(CameraReadingTest, ZbarReadingAShortCodeTwiceIsStillOneReader) {
    const std::string other = "ABCDEFGHIJKLMNOP";
    for (const auto& c : {kEan8, kUpce}) {
        SCOPED_TRACE(c.text);
        const auto frame = CameraFrame({Label{ZXing::BarcodeFormat::Code128, other, 0.5, 0.4, 900, 180, 0},
                                        Label{c.format, c.text, 0.5, 0.8, 400, 120, 0}},
                                       {1280, 720, 10, 0, 1});
        const auto zxing = Platform::CodeReader::ReadZxing(frame, {}, 0);
        const auto zbar = Platform::CodeReader::ReadZbar(frame, {}, 0);
        ASSERT_TRUE(Has(zxing, other) && !Has(zxing, c.text)) << "zxing-cpp must read the other code only";
        ASSERT_TRUE(Has(zbar, c.text) && !Has(zbar, other)) << "zbar must read the short code only";

        const auto read = Platform::CodeReader::Read(frame);
        ASSERT_NE(Find(read, other), nullptr);
        ASSERT_TRUE(Find(read, other)->confirmed) << "zbar's look at the smoothed frame did not run";
        ASSERT_NE(Find(read, c.text), nullptr);
        EXPECT_FALSE(Find(read, c.text)->confirmed);
        ExpectNeverPasses(kKitFormats, frame, c.text);
    }
}

// zxing-cpp vouches alone only for a whole EAN-13 or UPC-A; an EAN-8 it reads alone (small, a little
// turned and blurred: zbar reads it on neither look) waits for zbar, frame after frame.
TEST(CameraReadingTest, AnEan8ReadByZxingAloneIsNotSelfChecked) {
    const std::string& text = kEan8.text;
    const auto frame = CameraFrame({Label{kEan8.format, text, 0.5, 0.5, 200, 40, 5}}, {1280, 720, 0, 1, 1});
    ASSERT_TRUE(Has(Platform::CodeReader::ReadZxing(frame, {}, 0), text));
    ASSERT_FALSE(Has(Platform::CodeReader::ReadZbar(frame, {}, 0), text));

    const auto read = Platform::CodeReader::Read(frame);
    ASSERT_NE(Find(read, text), nullptr);
    EXPECT_FALSE(Find(read, text)->confirmed);
    for (const auto& formats : {std::vector<std::string>{}, kKitFormats}) {
        ExpectNeverPasses(formats, frame, text);
    }
}

// A doubtful code passes when one of the last three frames read showed the same text in the same
// symbology; a Code 39 of the same text is another code.
TEST(CameraReadingTest, ARepeatCountsInTheSameSymbologyWithinTheLastThreeFrames) {
    const Label ean13{ZXing::BarcodeFormat::EAN13, "4006381333931", 0.5, 0.3, 500, 180, 0};
    const auto code128 = UnderAnother(ZXing::BarcodeFormat::Code128, "ABC-123", ean13);
    const auto code39 = UnderAnother(ZXing::BarcodeFormat::Code39, "ABC-123", ean13);
    const auto blank = CameraFrame({}, {1280, 720, 0, 0, 1});
    for (const auto* frame : {&code128, &code39}) {
        const auto read = Platform::CodeReader::Read(*frame);
        ASSERT_NE(Find(read, "ABC-123"), nullptr);
        ASSERT_FALSE(Find(read, "ABC-123")->confirmed) << "a single reader's read is needed here";
    }
    const auto passes = [](Platform::ConfirmingCodeReader& reader, const Platform::VideoFrame& frame) {
        return Has(reader.Read(frame), "ABC-123");
    };

    Platform::ConfirmingCodeReader reader({}, 0);
    EXPECT_FALSE(passes(reader, code128));
    EXPECT_FALSE(passes(reader, code39)) << "a Code 128's text confirmed a Code 39";
    EXPECT_TRUE(passes(reader, code128));

    // Seen three frames back it passes; four frames back it is forgotten.
    for (const int between : {0, 1, 2, 3, 4}) {
        Platform::ConfirmingCodeReader fresh({}, 0);
        EXPECT_FALSE(passes(fresh, code128));
        for (int i = 0; i < between; ++i) {
            EXPECT_FALSE(passes(fresh, blank));
        }
        EXPECT_EQ(passes(fresh, code128), between < 3) << between << " frames between";
    }
}

// Each reader says when a code is GS1 data (FNC1 first); an ordinary Code 128 of digits is not.
TEST(CameraReadingTest, EachReaderSaysWhenACodeIsGs1Data) {
    const struct {
        std::string written;
        std::string read;
        bool gs1;
    } cases[] = {
        {"\u00f1"
         "010401234567890110LOT42",
         "010401234567890110LOT42", true},
        {"2025930417", "2025930417", false},
    };
    for (const auto& c : cases) {
        const auto frame = CameraFrame(
            {Label{ZXing::BarcodeFormat::Code128, c.written, 0.5, 0.5, 900, 200, 0}}, {1280, 720, 0, 0, 1});
        for (const auto& [reader, codes] :
             {std::pair{"zxing-cpp", Platform::CodeReader::ReadZxing(frame, {}, 0)},
              std::pair{"zbar", Platform::CodeReader::ReadZbar(frame, {}, 0)},
              std::pair{"both", Platform::CodeReader::Read(frame)}}) {
            const auto* code = Find(codes, c.read);
            ASSERT_NE(code, nullptr) << reader << " " << c.read;
            EXPECT_EQ(code->gs1, c.gs1) << reader << " " << c.read;
        }
    }
}

// A doubtful code passes once a recent frame showed it too; interleaved 2 of 5 needs both readers.
TEST(CameraReadingTest, DoubtfulCodePassesOnlyWhenSeenAgain) {
    Platform::ConfirmingCodeReader reader({}, 0);
    const Platform::ReadCode doubtful{"Hello 128", {}, "Code128", false};
    const Platform::ReadCode piece{"78901231", {}, "ITF", false};
    const Platform::ReadCode sure{"qr", {}, "QRCode", true};
    EXPECT_TRUE(reader.Confirm({doubtful, piece}).empty());
    const auto second = reader.Confirm({doubtful, piece, sure});
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0].text, "Hello 128");
    EXPECT_TRUE(second[0].confirmed);
    EXPECT_EQ(second[1].text, "qr");
    // Forgotten after a few frames without it.
    const Platform::ReadCode other{"Other", {}, "Code128", false};
    for (std::size_t i = 0; i <= Platform::ConfirmingCodeReader::kRecentFrames; ++i) {
        EXPECT_TRUE(reader.Confirm({}).empty());
    }
    EXPECT_TRUE(reader.Confirm({other}).empty());
    EXPECT_TRUE(reader.Confirm({doubtful}).empty());
}

}  // namespace
