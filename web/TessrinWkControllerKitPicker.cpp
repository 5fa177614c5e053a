// The barcode kit's picker: its settings, overlay and delegates, and the choice among several codes.
#include <algorithm>
#include <set>

#include "platform/core/Console.h"
#include "platform/core/Task.h"
#include "platform/foundation/TextUtil.h"
#include "platform/sdk/BarcodeKitSettings.h"
#include "resources/Texts.h"
#include "scanning/BarcodeParser.h"
#include "scanning/ScanClock.h"
#include "services/AnalyticsManager.h"
#include "services/RegexPattern.h"
#include "web/TessrinWkController.h"
#include "web/TessrinWkControllerScanDelegates.h"

namespace Tessrin::IOS::Views {
namespace {

// Sets up and presents the barcode picker, then reduces what it recognizes to one result for the
// controller. StartKitPicker builds the settings, puts the shared label and buttons on the
// overlay, connects the delegates and starts scanning. Recognitions arrive in DidScan, which takes
// the single-code or the multi-code path according to IsMultiCodeScan. The multi-code path
// collects SeenCodes and ParsedTexts over several calls before it decides. Once a result stands,
// the session is stopped, the picker is dismissed on the main thread, and a worker queues the send
// there as well.
constexpr int kCodesPerFrame = 6;
// Both ends are included: the loop in StartKitPicker adds 7, 8 and so on up to 20, fourteen
// counts.
constexpr int kFirstCode128Count = 7;
constexpr int kLastCode128Count = 20;
constexpr std::size_t kTenCharLength = 10;
constexpr std::size_t kFiveCharLength = 5;

// Copies the raw bytes as they are, without checking any character encoding, so that codes can be
// compared and parsed as text.
std::string CodeText(const Platform::BarcodeKitCode& code) {
    return {code.RawData().begin(), code.RawData().end()};
}

// The length is counted in characters, not bytes, and tested before the pattern runs. The pattern
// sees a copy in ASCII lower case, so upper-case letters in a code match like lower-case ones. An
// exception from the pattern is logged and counts as no match, so one bad code does not end the
// choice among the others.
bool MatchesTenCharPattern(const std::string& text) {
    if (Platform::TextUtil::CountCharacters(text) != kTenCharLength) {
        return false;
    }
    try {
        bool found = false;
        RegexPattern(Texts::TenCharCodePattern)
            .ForEachMatch(Platform::TextUtil::ToLowerAscii(text),
                          [&](const RegexPattern::Groups&) { found = true; });
        return found;
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(e.what());
        return false;
    }
}

// Dismisses the picker and sets the loading overlay, on the main thread.
void DismissPicker(TessrinWkController& owner, bool showIndicator) {
    // The block holds the controller by reference and may run after the caller has returned, so
    // the controller must outlive it.
    Platform::ViewController::InvokeOnMainThread([&owner, showIndicator] {
        owner.DismissViewController(true);
        TessrinWkController::SetIndicatorVisible(showIndicator, false);
    });
}

// Queues the hand-back on the main thread from a worker.
void HandBackFromWorker(std::function<void()> handBack) {
    // handBack may run after the scan callback has returned, so it must capture its data by value
    // and its controller pointer must still be valid then.
    Platform::RunOnWorker(
        [handBack = std::move(handBack)] { Platform::ViewController::InvokeOnMainThread(handBack); });
}

}  // namespace

// Both conditions are needed: the second scan kind with a parameter still counts as a single-code
// scan. DidScan asks again on each call, so ScanKind and ScanParameter must not change while a
// picker is open, or the path would no longer fit the settings it was started with.
bool TessrinWkController::IsMultiCodeScan() const {
    return ScanKind == Texts::ScanKindText2 && ScanParameter.empty();
}

// The title label may be null, but the close and torch buttons must exist before this runs,
// because their handlers are attached without a check. If scanning cannot start, the exception
// reaches the caller after the picker has been removed.
void TessrinWkController::StartKitPicker() {
    bool torchOn = false;
    auto settings = Platform::BarcodeKitSettings::DefaultSettings();
    settings.SetSymbologiesEnabled(
        {Platform::kSymbologyEan13, Platform::kSymbologyEan8, Platform::kSymbologyUpca,
         Platform::kSymbologyUpce, Platform::kSymbologyDataMatrix, Platform::kSymbologyQr,
         Platform::kSymbologyCode39, Platform::kSymbologyCode128, Platform::kSymbologyItf});
    const bool multiCode = IsMultiCodeScan();
    if (multiCode) {
        settings.SetMatrixScanEnabled(true);
        settings.SetMaxNumberOfCodesPerFrame(kCodesPerFrame);
    }
    auto& code128 = settings.SettingsForSymbology(Platform::kSymbologyCode128);
    // The counts are added to those the default settings already hold; none is taken away.
    for (int count = kFirstCode128Count; count <= kLastCode128Count; ++count) {
        code128.ActiveSymbolCounts.insert(count);
    }

    BarcodePicker = std::make_shared<Platform::BarcodeKitPicker>(settings);
    auto& overlay = BarcodePicker->OverlayController();
    overlay.ShowToolBar(false);
    overlay.SetBeepEnabled(true);
    overlay.SetTorchEnabled(false);
    for (const auto& view : std::initializer_list<std::shared_ptr<Platform::View>>{
             ScanTitleLabel, ScanTorchButton, ScanCloseButton}) {
        if (view) {
            overlay.GetView()->AddSubview(view);
        }
    }
    if (ScanTitleLabel) {
        ScanTitleLabel->SetHidden(false);
    }

    // The handlers of an earlier picker go: the buttons are shared by every opening.
    ScanCloseButton->TouchUpInside.Remove(this);
    ScanTorchButton->TouchUpInside.Remove(this);
    // The torch and the scan are stopped while the picker still exists, then its presenter
    // dismisses it, and disposal comes last. The reset makes a second tap find no picker and
    // return at once.
    ScanCloseButton->TouchUpInside.Add(
        [this] {
            try {
                if (!BarcodePicker) {
                    return;
                }
                BarcodePicker->SwitchTorchOn(false);
                BarcodePicker->StopScanning();
                if (auto* presenter = BarcodePicker->PresentingViewController()) {
                    presenter->DismissViewController(true);
                }
                BarcodePicker->Dispose();
                BarcodePicker.reset();
            } catch (const std::exception& e) {
                AnalyticsManager::Instance().LogError(e.what());
            }
        },
        this);
    // The handler owns its copy of torchOn, which starts as false for each opening. The first tap
    // calls SwitchTorchOn(true) and only then flips the copy, so a call that throws leaves the
    // remembered state unchanged.
    ScanTorchButton->TouchUpInside.Add(
        [this, torchOn]() mutable {
            try {
                if (!BarcodePicker) {
                    return;
                }
                BarcodePicker->SwitchTorchOn(!torchOn);
                torchOn = !torchOn;
            } catch (const std::exception& e) {
                AnalyticsManager::Instance().LogError(e.what());
            }
        },
        this);

    // Each opening gets a new scan delegate, so the call count, seen codes and parsed texts of an
    // earlier scan do not influence this one.
    KitScanDelegate = std::make_shared<PickerScanDelegate>(*this);
    BarcodePicker->SetScanDelegate(KitScanDelegate);
    KitCancelDelegate = std::make_shared<OverlayCancelDelegate>(*this);
    overlay.SetCancelDelegate(KitCancelDelegate);
    if (multiCode) {
        KitFrameDelegate = std::make_shared<PickerProcessFrameDelegate>();
        BarcodePicker->SetProcessFrameDelegate(KitFrameDelegate);
    }

    BarcodePicker->SetModalPresentationStyle(0);
    PresentViewController(BarcodePicker, true);
    try {
        BarcodePicker->StartScanning();
    } catch (...) {
        // A picker that cannot scan leaves nothing on screen, as the camera scanner does; the caller
        // reports why.
        BarcodePicker->DismissViewController(false);
        BarcodePicker->Dispose();
        BarcodePicker.reset();
        throw;
    }
    // A camera without a torch (every desktop camera) gets no torch button.
    ScanTorchButton->SetHidden(!BarcodePicker->HasTorch());
}

void TessrinWkController::OverlayCancelDelegate::DidCancel(Platform::BarcodeKitOverlayController& /*overlay*/,
                                                           int /*status*/) {
    // Only dismisses: BarcodePicker stays set, and StopLoadTimer disposes it later once it has no
    // presenter.
    Owner.DismissViewController(true);
}

void TessrinWkController::PickerProcessFrameDelegate::DidProcessFrame(
    Platform::BarcodeKitPicker& /*picker*/, Platform::BarcodeKitFrame& frame,
    Platform::BarcodeKitScanSession& session) {
    // Both tests must hold for a rejection: the symbology is unknown and its name equals
    // TrackedSymbologyText. The frame is released after the loop, whether or not a code was
    // rejected.
    for (const auto& code : session.TrackedCodes()) {
        if (code->SymbologyString() == Texts::TrackedSymbologyText &&
            code->Symbology() == Platform::kSymbologyUnknown) {
            session.RejectTrackedCode(code);
        }
    }
    frame.Release();
}

void TessrinWkController::PickerScanDelegate::DidScan(Platform::BarcodeKitPicker& picker,
                                                      Platform::BarcodeKitScanSession& session) {
    // Counted before the branch, so the first callback sees 1; the limits in ScanMultipleCodes
    // rely on that.
    ++CallCount;
    if (Owner.IsMultiCodeScan()) {
        ScanMultipleCodes(picker, session);
    } else {
        ScanSingleCode(session);
    }
}

// Uses the first newly recognized code and ignores the rest. A callback without new codes returns
// early and leaves the picker scanning.
void TessrinWkController::PickerScanDelegate::ScanSingleCode(Platform::BarcodeKitScanSession& session) {
    Platform::Console::WriteLine(Texts::KitScanLogPrefix + ScanClock::Now(Texts::KitScanTimeFormat));
    const auto codes = session.NewlyRecognizedCodes();
    if (codes.empty()) {
        return;
    }
    const auto code = codes.front();
    // The session stops before the dismissal is queued, so that scanning does not go on while the
    // picker is closing. The indicator is switched on because the result still has to be sent.
    session.StopScanning();
    DismissPicker(Owner, true);
    HandBackFromWorker([owner = &Owner, code] { Platform::Spawn(owner->SendScanResultAsync(code)); });
}

// Scanning is paused while the codes are examined, so a path that wants more codes must resume it
// before returning. A parser value wins at once; without one, the first call only collects, and a
// later call chooses among all codes of the session.
void TessrinWkController::PickerScanDelegate::ScanMultipleCodes(Platform::BarcodeKitPicker& picker,
                                                                Platform::BarcodeKitScanSession& session) {
    std::string chosen;
    picker.PauseScanning();
    Platform::Console::WriteLine(Texts::NewCodesLogPrefix +
                                 std::to_string(session.NewlyRecognizedCodes().size()));
    Platform::Console::WriteLine(Texts::LocalizedCodesLogPrefix +
                                 std::to_string(session.NewlyLocalizedCodes().size()));
    Platform::Console::WriteLine(Texts::AllCodesLogPrefix +
                                 std::to_string(session.AllRecognizedCodes().size()));

    std::vector<std::shared_ptr<Platform::BarcodeKitCode>> newCodes;
    for (const auto& code : session.NewlyRecognizedCodes()) {
        const auto text = CodeText(*code);
        if (std::none_of(SeenCodes.begin(), SeenCodes.end(),
                         [&](const auto& seen) { return CodeText(*seen) == text; })) {
            newCodes.push_back(code);
        }
    }
    // With nothing new, calls 1 and 2 resume scanning. From call 3 on the code goes ahead and
    // decides from what the session has recognized so far.
    if (newCodes.empty() && CallCount <= 2) {
        picker.ResumeScanning();
        return;
    }
    for (const auto& code : newCodes) {
        SeenCodes.push_back(code);
        const auto text = CodeText(*code);
        Platform::Console::WriteLine(ScanClock::Now(Texts::ParseStartTimeFormat));
        const auto result = BarcodeParser::Instance().Parse(text, BarcodeParser::DataOf(*code));
        Platform::Console::WriteLine(ScanClock::Now(Texts::ParseEndTimeFormat));
        // The first non-empty value is kept. The loop still visits the remaining codes, which are
        // added to SeenCodes and, if parsed, to ParsedTexts.
        if (!result.Value.empty() && chosen.empty()) {
            chosen = result.Value;
            session.StopScanning();
            DismissPicker(Owner, true);
        } else if (!result.Unparsed) {
            // The raw text comes first and the parser's text second; ChooseAmongDistinctCodes
            // looks pairs up by the raw text.
            ParsedTexts.emplace_back(text, result.Text);
        }
    }
    if (!chosen.empty()) {
        Platform::Console::WriteLine(Texts::ChosenTextLogPrefix + chosen);
    } else {
        if (CallCount == 1) {
            picker.ResumeScanning();
            return;
        }
        // Works on all codes of the session, not just the new ones. Three readings with the same
        // raw data leave one entry, which takes the single-code branch below; an empty list takes
        // the other branch and yields an empty text.
        std::vector<std::shared_ptr<Platform::BarcodeKitCode>> distinct;
        for (const auto& code : session.AllRecognizedCodes()) {
            if (std::none_of(distinct.begin(), distinct.end(),
                             [&](const auto& kept) { return kept->RawData() == code->RawData(); })) {
                distinct.push_back(code);
            }
        }
        if (distinct.size() == 1) {
            const auto all = session.AllRecognizedCodes();
            // One code: the parser's text of the last stored pair when there is one.
            chosen = ParsedTexts.empty() ? CodeText(*all.front()) : ParsedTexts.back().second;
            session.StopScanning();
        } else {
            chosen = ChooseAmongDistinctCodes(distinct);
            session.StopScanning();
            picker.StopScanning();
        }
        DismissPicker(Owner, false);
    }
    HandBackFromWorker(
        [owner = &Owner, chosen] { Platform::Spawn(owner->SendMultiScanResultAsync(chosen)); });
}

// A text matching the ten-character pattern replaces any earlier choice, so the last match wins.
// Otherwise the first fallback stays: a five-character code when nothing was parsed, else the
// first code with a non-empty parser text. Without parsed texts, a five-character code followed by
// two matching ones gives the second match.
std::string TessrinWkController::PickerScanDelegate::ChooseAmongDistinctCodes(
    const std::vector<std::shared_ptr<Platform::BarcodeKitCode>>& codes) const {
    std::string chosen;
    for (const auto& code : codes) {
        const auto text = CodeText(*code);
        if (ParsedTexts.empty()) {
            if (MatchesTenCharPattern(text)) {
                chosen = text;
            } else if (Platform::TextUtil::CountCharacters(text) == kFiveCharLength && chosen.empty()) {
                chosen = text;
            }
        } else if (MatchesTenCharPattern(text)) {
            chosen = text;
        } else if (chosen.empty()) {
            const auto pair = std::find_if(ParsedTexts.begin(), ParsedTexts.end(),
                                           [&](const auto& parsed) { return parsed.first == text; });
            if (pair != ParsedTexts.end() && !pair->second.empty()) {
                chosen = pair->second;
            }
        }
    }
    // The last code is the final fallback only when nothing was parsed; with parsed texts, the
    // result can stay empty.
    if (ParsedTexts.empty() && chosen.empty() && !codes.empty()) {
        chosen = CodeText(*codes.back());
    }
    return chosen;
}

}  // namespace Tessrin::IOS::Views
