// The kit picker's choice of codes on the simulation backend: which codes the kit takes at all (the
// symbol counts set for Code 128) and how the multi-code rules measure a code text (in characters).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/media/AudioSession.h"
#include "platform/sdk/BarcodeKitPicker.h"
#include "platform/sim/SimAudioService.h"
#include "platform/sim/SimCameraService.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/OwnProcess.h"
#include "web/JsString.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;
using Views::TessrinWkController;
using Codes = Platform::BarcodeKitScanSession::Codes;

std::shared_ptr<Platform::BarcodeKitCode> KitCode(const std::string& text,
                                                  Platform::BarcodeKitSymbology symbology) {
    return std::make_shared<Platform::BarcodeKitCode>(std::vector<std::uint8_t>(text.begin(), text.end()),
                                                      text, symbology);
}

class KitPickerFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation) TessrinSim");
        world.Provide<Platform::CameraService>(camera);
        world.Provide<Platform::AudioService>(audio);
        camera->SetDevice(
            std::make_shared<Platform::CaptureDevice>("sim-camera", Platform::CaptureDeviceCapabilities{}));
        Program::Main(0, nullptr);
        world.RunUntilIdle();
    }

    TessrinWkController& Container() {
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }
    Platform::BarcodeKitPicker& StartKit(const std::string& kind) {
        TessrinWkController::ScanKind = kind;
        Container().ScanParameter = "";
        Container().ScannerType = Texts::KitScannerType;
        Container().StartScan();
        return *Container().BarcodePicker;
    }
    bool Evaluated(const std::string& script) { return world.Web().Evaluated(script); }

    Platform::Sim::SimWorld world;
    std::shared_ptr<Platform::Sim::SimCameraService> camera =
        std::make_shared<Platform::Sim::SimCameraService>();
    std::shared_ptr<Platform::Sim::SimAudioService> audio =
        std::make_shared<Platform::Sim::SimAudioService>();
};

// A Code 128 is taken only with 7 to 20 characters; other symbologies have no counts set. "ä" and "Ä"
// are two bytes each, so counting bytes gives the wrong answer on the last rows.
struct CountCase {
    const char* name;
    std::string text;
    Platform::BarcodeKitSymbology symbology;
    bool taken;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class SymbolCountTest : public KitPickerFlowTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SymbolCountTest, KitTakesOnlyCodesOfAnActiveSymbolCount) {
    const auto& c = GetParam();
    auto& picker = StartKit(Texts::ScanKindText1);
    picker.ProcessCodes({KitCode(c.text, c.symbology)});
    world.RunUntilIdle();
    EXPECT_EQ(picker.Session().AllRecognizedCodes().size(), c.taken ? 1u : 0u);
    EXPECT_EQ(picker.Session().IsStopped(), c.taken);
    EXPECT_EQ(
        Evaluated(Texts::ScanKind1ScriptPrefix + JsString::Literal(c.text) + Texts::ScanKind1ScriptSuffix),
        c.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SymbolCountTest,
    ::testing::Values(
        CountCase{"SixIsTooShort", "ABCDEF", Platform::kSymbologyCode128, false},
        CountCase{"SevenIsTaken", "ABCDEFG", Platform::kSymbologyCode128, true},
        CountCase{"TwentyIsTaken", std::string(20, 'A'), Platform::kSymbologyCode128, true},
        CountCase{"TwentyOneIsTooLong", std::string(21, 'A'), Platform::kSymbologyCode128, false},
        CountCase{"OtherSymbologyOfAnyLength", "AB", Platform::kSymbologyQr, true},
        CountCase{"SixCharactersInSevenBytes", "\u00E4bcdef", Platform::kSymbologyCode128, false},
        CountCase{"TwentyCharactersInFortyBytes",
                  [] {
                      std::string text;
                      for (int i = 0; i < 20; ++i) {
                          text += "\u00C4";
                      }
                      return text;
                  }(),
                  Platform::kSymbologyCode128, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitPickerFlowTest, CodeOutsideTheCountsLeavesTheKitScanningForTheNextOne) {
    auto& picker = StartKit(Texts::ScanKindText1);
    picker.ProcessCodes({KitCode("SHORT", Platform::kSymbologyCode128)});
    world.RunUntilIdle();
    EXPECT_TRUE(picker.IsScanning());
    picker.ProcessCodes({KitCode("LONGER1", Platform::kSymbologyCode128)});
    world.RunUntilIdle();
    EXPECT_FALSE(picker.IsScanning());
    EXPECT_TRUE(Evaluated(Texts::ScanKind1ScriptPrefix + JsString::Literal("LONGER1") +
                          Texts::ScanKind1ScriptSuffix));
}

// The multi-code rules on codes without a parsed value: "5 characters" and "10 characters" are
// characters, whatever their bytes.
struct CharacterRuleCase {
    const char* name;
    std::vector<std::string> texts;
    std::string chosen;
};

void PrintTo(const CharacterRuleCase& c, std::ostream* os) {
    *os << c.name;
}

class CharacterRuleTest : public KitPickerFlowTest,
                          public ::testing::WithParamInterface<CharacterRuleCase> {};

TEST_P(CharacterRuleTest, ChoiceRulesCountCharacters) {
    // A pattern that a text with a letter outside ASCII can match byte by byte.
    Texts::TenCharCodePattern = "^[^0-9]+[0-9]{8}$";
    StartKit(Texts::ScanKindText2);
    Codes codes;
    for (const auto& text : GetParam().texts) {
        codes.push_back(KitCode(text, Platform::kSymbologyQr));
    }
    auto& picker = *Container().BarcodePicker;
    Platform::BarcodeKitScanSession session;
    for (const auto& fresh : {codes, Codes{}, Codes{}}) {
        session.SetFrame(fresh, codes);
        picker.DeliverScan(session);
        world.RunUntilIdle();
    }
    EXPECT_TRUE(Evaluated(Texts::ScanKind2ScriptPrefix + JsString::Literal(GetParam().chosen) +
                          Texts::ScanScriptSuffix));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CharacterRuleTest,
    ::testing::Values(
        CharacterRuleCase{"FiveCharactersInSixBytes", {"\u00E4bcde", "ABCDEFGH"}, "\u00E4bcde"},
        CharacterRuleCase{"FourCharactersInFiveBytesAreNotFive", {"abc\u00E4", "ABCDEFGH"}, "ABCDEFGH"},
        CharacterRuleCase{
            "TenCharactersInElevenBytes", {"12345", "\u00FCb12345678", "ABCDEFGH"}, "\u00FCb12345678"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
