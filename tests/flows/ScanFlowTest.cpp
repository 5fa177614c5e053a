// Scans on the simulation backend: the engine choice, the camera metadata scanner, the kit picker in
// both modes, and what each hand-back rule delivers to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/Task.h"
#include "platform/media/AudioSession.h"
#include "platform/sdk/BarcodeKitPicker.h"
#include "platform/sim/SimAudioService.h"
#include "platform/sim/SimCameraService.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "scanning/BCCameraLayer.h"
#include "services/AppSettings.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/CameraFrame.h"
#include "tests/support/OwnProcess.h"
#include "web/ActivityIndicator.h"
#include "web/JsString.h"
#include "web/TessrinWkController.h"
#include "web/TessrinWkControllerScanDelegates.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::SimWorld;
using Views::TessrinWkController;
using Codes = Platform::BarcodeKitScanSession::Codes;

const std::string kPage = "https://portal.example/scan";

// Starts from a device that supports everything listed here; a test copies the result and switches
// off the one capability it is about. The configuration lock is not set here and keeps its
// default, so a test that needs a refused lock sets configurationLockAvailable to false itself.
Platform::CaptureDeviceCapabilities FullCamera() {
    Platform::CaptureDeviceCapabilities caps;
    caps.continuousAutoFocus = caps.continuousAutoExposure = caps.autoExpose = true;
    caps.continuousAutoWhiteBalance = caps.autoWhiteBalance = caps.autoFocusRangeRestriction = true;
    caps.focusPointOfInterest = caps.exposurePointOfInterest = caps.torch = true;
    return caps;
}

// Builds a kit code whose raw bytes and text agree, because both come from the same string. Tests
// where the symbology matters, such as the Code 128 event text or the unknown tracked code, pass
// their own instead of the QR default.
std::shared_ptr<Platform::BarcodeKitCode> KitCode(
    const std::string& text, Platform::BarcodeKitSymbology symbology = Platform::kSymbologyQr) {
    return std::make_shared<Platform::BarcodeKitCode>(std::vector<std::uint8_t>(text.begin(), text.end()),
                                                      text, symbology);
}

// Launches the real app against simulated services, then lets a test start a scan on the container
// and feed codes or frames from the camera side. Results are read back where the app leaves them:
// evaluated scripts, page loads, analytics events, sounds and the status bar. Work the app queues
// runs only when the world is run, so a check on a hand-back has to follow RunUntilIdle.
class ScanFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        // The user agent answer, both services and the camera device are in place before
        // Program::Main, so neither the launch nor a later scan starts without them.
        world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation) TessrinSim");
        world.Provide<Platform::CameraService>(camera);
        world.Provide<Platform::AudioService>(audio);
        camera->SetDevice(device);
        Program::Main(0, nullptr);
        // Drains what the launch queued, so a test body starts with the app at rest and later
        // loads and scripts can be told from those of the launch.
        world.RunUntilIdle();
    }

    // Valid only after the launch in SetUp. The cast gives null for a delegate of another type,
    // and the container is owned by the delegate, so the reference must not outlive it.
    TessrinWkController& Container() {
        auto delegate = std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate());
        return *delegate->WebContainer;
    }

    std::vector<std::string> Scripts() { return world.Web().EvaluatedScripts(); }
    bool Evaluated(const std::string& script) { return world.Web().Evaluated(script); }
    // Reads the newest entry of the load list, which must not be empty. A test that expects a new
    // load has to compare LoadCount first or check the exact URL, since an earlier load would
    // otherwise be returned here.
    std::string LastLoad() { return TessrinWkController::SharedWebView->Loads().back().url; }
    std::size_t LoadCount() { return TessrinWkController::SharedWebView->Loads().size(); }

    // Counts events whose value parameter equals the whole text. The parameters are tested for
    // presence and count() is asked before at(), which throws on a missing key, so events of
    // another shape are passed over.
    int EventCount(const std::string& name, const std::string& value) {
        const auto& events = world.Analytics().Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
            return event.name == name && event.parameters &&
                   event.parameters->count(Texts::EventValueParameter) &&
                   event.parameters->at(Texts::EventValueParameter) == value;
        }));
    }
    // Works like EventCount but on the error event and its message. The message must match in
    // full; a message with a variable ending needs a prefix test, as in the test for the missing
    // reader module.
    int ErrorCount(const std::string& message) {
        const auto& events = world.Analytics().Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& event) {
            return event.name == Texts::ErrorEvent && event.parameters &&
                   event.parameters->count(Texts::ErrorParameter) &&
                   event.parameters->at(Texts::ErrorParameter) == message;
        }));
    }
    // The loading overlay counts as shown while a current indicator is registered, so no view tree
    // is searched.
    bool IndicatorShown() { return Controls::ActivityIndicator::Current != nullptr; }

    // Gives the metadata output of the current capture session. StartScan replaces that session,
    // so a test that wants to report a late code must keep this pointer from before the close or
    // rescan. It needs a camera scan to have been started, as the kit engine leaves CaptureSession
    // null.
    std::shared_ptr<Platform::MetadataOutput> Output() {
        return std::dynamic_pointer_cast<Platform::MetadataOutput>(
            Container().CaptureSession->Outputs().at(0));
    }
    // Reports the texts in one call, as the codes of a single frame, then runs the queued work so
    // that the hand-back is finished when this returns.
    void ReportCodes(const std::vector<std::string>& texts, const std::string& type = "QRCode") {
        std::vector<std::shared_ptr<Platform::MetadataObject>> objects;
        for (const auto& text : texts) {
            objects.push_back(std::make_shared<Platform::MachineReadableCodeObject>(type, text));
        }
        Output()->Report(objects);
        world.RunUntilIdle();
    }
    // Does not choose an engine itself: ScannerType must select the camera scanner, because
    // ReportCodes goes through the capture session.
    void ScanWithCamera(const std::string& text) {
        Container().StartScan();
        ReportCodes({text});
    }

    // Declared first and so destroyed last, after this fixture has let go of the camera, audio and
    // device objects below.
    SimWorld world;
    // Shared with the world through Provide, so a test drives and questions the same object the
    // app scans with.
    std::shared_ptr<Platform::Sim::SimCameraService> camera =
        std::make_shared<Platform::Sim::SimCameraService>();
    std::shared_ptr<Platform::Sim::SimAudioService> audio =
        std::make_shared<Platform::Sim::SimAudioService>();
    // SetUp hands this pointer to the camera once. A test that assigns a new device must call
    // SetDevice again, or the camera goes on with the old one.
    std::shared_ptr<Platform::CaptureDevice> device =
        std::make_shared<Platform::CaptureDevice>("sim-camera", FullCamera());
};

// --- Engine choice.

struct EngineCase {
    // Serves as the suffix of the test name, where GoogleTest accepts letters, digits and
    // underscores and needs each name to be unique in its table.
    const char* name;
    std::string scannerType;
    bool kit;
    std::string eventValue;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const EngineCase& c, std::ostream* os) {
    *os << c.name;
}

// ScanFlowTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class EngineChoiceTest : public ScanFlowTest, public ::testing::WithParamInterface<EngineCase> {};

// Exactly one engine may come up: the kit leaves a picker and no capture session, the camera
// scanner the reverse. The start event must be logged once with the type and the engine's suffix.
TEST_P(EngineChoiceTest, ScannerTypeChoosesTheEngineAndTheStartEvent) {
    // The table spells the type as the literal "kit", so the configurable text is pinned to it
    // here; with another text the Kit row would choose the camera.
    Texts::KitScannerType = "kit";
    const auto& c = GetParam();
    Container().ScannerType = c.scannerType;
    Container().StartScan();
    EXPECT_EQ(Container().BarcodePicker != nullptr, c.kit);
    EXPECT_EQ(Container().CaptureSession != nullptr, !c.kit);
    EXPECT_EQ(EventCount(Texts::ScanStartEventName, c.eventValue), 1);
}

// The event value is the scanner type followed by the engine's suffix, so an empty type gives "
// camera" with its leading space and "kit" gives "kit kit". "KIT" goes to the camera, which fixes
// the comparison as case-sensitive.
INSTANTIATE_TEST_SUITE_P(Table, EngineChoiceTest,
                         ::testing::Values(EngineCase{"NeverAnswered", "", false, " camera"},
                                           EngineCase{"Kit", "kit", true, "kit kit"},
                                           EngineCase{"OtherLetterCase", "KIT", false, "KIT camera"},
                                           EngineCase{"Other", "other", false, "other camera"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both engines must report a missing device with the same message and must not log their start
// event, which therefore may be sent only once the engine really runs.
TEST_F(ScanFlowTest, EngineThatFailsToStartLogsOnlyTheError) {
    camera->SetDevice(nullptr);
    Container().ScannerType = Texts::KitScannerType;
    Container().StartScan();
    EXPECT_EQ(ErrorCount(Texts::ScanStartErrorPrefix + "no video camera"), 1);
    EXPECT_EQ(EventCount(Texts::ScanStartEventName, Texts::KitScannerType + Texts::KitScanEventSuffix), 0);

    // The second half repeats the failure with the camera scanner. Events pile up over the test,
    // so the same message is now expected twice. With an empty type the start event would be the
    // bare suffix.
    Container().ScannerType = "";
    Container().StartScan();
    EXPECT_EQ(ErrorCount(Texts::ScanStartErrorPrefix + "no video camera"), 2);
    EXPECT_EQ(EventCount(Texts::ScanStartEventName, Texts::CameraScanEventSuffix), 0);
}

// --- Camera metadata scanner.

TEST_F(ScanFlowTest, CameraScannerCoversTheViewAndRunsTheConfiguredCamera) {
    Container().StartScan();
    auto& container = Container();
    ASSERT_NE(container.CameraOverlay, nullptr);
    EXPECT_TRUE(container.CameraOverlay->IsDescendantOf(*container.GetView()));
    EXPECT_EQ(container.PreviewLayer->Superview(), container.CameraOverlay.get());
    // The first subview is drawn lowest, so the preview has to be at the front of the list;
    // anywhere later it would cover the bar and the buttons.
    EXPECT_EQ(container.CameraOverlay->Subviews().front(), container.PreviewLayer);
    EXPECT_EQ(container.PreviewLayer->VideoGravity(), Platform::PreviewLayer::kGravityAspectFill);
    EXPECT_TRUE(world.App().StatusBarHidden());
    EXPECT_TRUE(camera->Streaming());
    EXPECT_FALSE(Output()->MetadataObjectTypes().empty());
    EXPECT_EQ(device->GetFocusMode(), Platform::CaptureDevice::kContinuousAutoFocus);
    EXPECT_EQ(device->GetExposureMode(), Platform::CaptureDevice::kContinuousAutoExposure);
    EXPECT_EQ(device->GetWhiteBalanceMode(), Platform::CaptureDevice::kContinuousAutoWhiteBalance);
    EXPECT_EQ(device->GetAutoFocusRangeRestriction(), Platform::CaptureDevice::kRangeNear);
    // The device must be locked to change its modes, and the lock has to be given back after the
    // set-up, or the torch button could not take it later.
    EXPECT_FALSE(device->IsLocked());
    EXPECT_TRUE(Platform::AudioSession::Shared().IsActive());
}

// Each round takes away one thing: the first has a lock but no continuous focus, the second has
// full focus but refuses the lock. Both must leave the device with zero changes and still stream,
// so failed configuration is no reason to abandon a scan.
TEST_F(ScanFlowTest, CameraWithoutContinuousFocusOrLockKeepsItsDefaults) {
    for (const bool lockable : {true, false}) {
        auto caps = FullCamera();
        caps.continuousAutoFocus = lockable ? false : true;
        caps.configurationLockAvailable = lockable;
        device = std::make_shared<Platform::CaptureDevice>("sim-camera", caps);
        camera->SetDevice(device);
        // On the second round this replaces the scan left open by the first, now with the new
        // device.
        Container().StartScan();
        EXPECT_EQ(device->ConfigurationChanges(), 0);
        EXPECT_TRUE(camera->Streaming());
    }
}

// Follows one code through the whole camera path: the session stops, the overlay and preview leave
// the screen, the status bar returns, the beep plays, and the page and the analytics each get the
// value.
TEST_F(ScanFlowTest, RecognisedCodeStopsBeepsClosesAndHandsBack) {
    TessrinWkController::ScanKind = Texts::ScanKindText1;
    ScanWithCamera("A1");
    auto& container = Container();
    EXPECT_FALSE(camera->Streaming());
    EXPECT_EQ(container.CameraOverlay->Superview(), nullptr);
    EXPECT_EQ(container.PreviewLayer->Superview(), nullptr);
    EXPECT_FALSE(world.App().StatusBarHidden());
    EXPECT_NE(container.CameraOverlay->Bar->BackgroundColor(), AppSettings::RedColor);
    ASSERT_EQ(audio->Sounds().size(), 1u);
    EXPECT_NE(audio->Sounds()[0]->path.find(Texts::ScanBeepSound), std::string::npos);
    EXPECT_TRUE(
        Evaluated(Texts::ScanKind1ScriptPrefix + JsString::Literal("A1") + Texts::ScanKind1ScriptSuffix));
    // "A1" yields no parsed value, so the event ends right after the value separator, while the
    // page is given the whole text instead.
    EXPECT_EQ(EventCount(Texts::ScanEventName, Texts::CameraScanEventPrefix + "QRCode" +
                                                   Texts::ScanEventSymbologySeparator + "A1" +
                                                   Texts::ScanEventValueSeparator),
              1);
    EXPECT_FALSE(IndicatorShown());
}

// rfind with position 0 compares only at the start of the script, so a prefix that turns up
// further inside is not counted.
int ScriptsStartingWith(const std::vector<std::string>& scripts, const std::string& prefix) {
    return static_cast<int>(std::count_if(scripts.begin(), scripts.end(), [&](const std::string& script) {
        return script.rfind(prefix, 0) == 0;
    }));
}

// Frames decoded before the session stopped keep arriving: the scan still answers once, with the first
// code, and other objects are skipped.
TEST_F(ScanFlowTest, CodesOfSeveralFramesHandBackOnlyTheFirst) {
    TessrinWkController::ScanKind = Texts::ScanKindText1;
    Container().StartScan();
    // The plain metadata object comes first on purpose: the scan must pass over it and take
    // "first", not give up at an object that carries no code.
    const std::vector<std::shared_ptr<Platform::MetadataObject>> objects = {
        std::make_shared<Platform::MetadataObject>("face"),
        std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "first"),
        std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "second")};
    Output()->Report(objects);
    // This second frame arrives before the queued work has run, and "third" arrives after the
    // hand-back has finished. Both moments must leave the count of scripts, scan events and beeps
    // at one.
    Output()->Report({std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "first")});
    world.RunUntilIdle();
    Output()->Report({std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "third")});
    world.RunUntilIdle();
    EXPECT_TRUE(
        Evaluated(Texts::ScanKind1ScriptPrefix + JsString::Literal("first") + Texts::ScanKind1ScriptSuffix));
    EXPECT_EQ(ScriptsStartingWith(Scripts(), Texts::ScanKind1ScriptPrefix), 1);
    const auto& events = world.Analytics().Events();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.name == Texts::ScanEventName; }),
              1);
    EXPECT_EQ(audio->Sounds().size(), 1u);
}

// A code decoded for a scan the user closed, or for one a rescan replaced, is late and goes nowhere.
TEST_F(ScanFlowTest, LateCodeOfAClosedOrReplacedScanIsDropped) {
    TessrinWkController::ScanKind = Texts::ScanKindText1;
    Container().StartScan();
    // Kept before the close, because Output() would give the new session's output once the next
    // scan has started.
    const auto closed = Output();
    Container().CameraOverlay->CloseButton->Tap();
    closed->Report({std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "late")});
    world.RunUntilIdle();
    Container().StartScan();
    const auto replaced = Output();
    Container().StartScan();
    // The stale code arrives while another scan is running. It must neither reach the page nor
    // close that scan, hence the checks below that the camera streams and the overlay is still in
    // the view.
    replaced->Report({std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "stale")});
    world.RunUntilIdle();
    EXPECT_EQ(ScriptsStartingWith(Scripts(), Texts::ScanKind1ScriptPrefix), 0);
    EXPECT_TRUE(camera->Streaming());
    EXPECT_TRUE(Container().CameraOverlay->IsDescendantOf(*Container().GetView()));
}

// A camera that cannot be opened leaves no overlay behind; the next scan starts normally and its
// Close button works.
TEST_F(ScanFlowTest, CameraThatFailsToStartLeavesNothingOnScreen) {
    // Unlike a missing device, this camera exists but refuses to open, so the failure comes after
    // the overlay has been made.
    camera->FailToOpen(true);
    Container().StartScan();
    EXPECT_EQ(ErrorCount(Texts::ScanStartErrorPrefix + "the camera cannot be opened"), 1);
    // The container goes on holding the overlay object after the failure, so what tells that
    // nothing is on screen is the missing superview, not a null pointer.
    ASSERT_NE(Container().CameraOverlay, nullptr);
    EXPECT_EQ(Container().CameraOverlay->Superview(), nullptr);
    EXPECT_FALSE(world.App().StatusBarHidden());

    // The same container is used again without a relaunch, so state left by the failed start would
    // show up here as a camera that does not stream or a Close button without effect.
    camera->FailToOpen(false);
    Container().StartScan();
    EXPECT_TRUE(camera->Streaming());
    Container().CameraOverlay->CloseButton->Tap();
    EXPECT_FALSE(camera->Streaming());
    EXPECT_EQ(Container().CameraOverlay->Superview(), nullptr);
}

// Covers both kinds of device in one test: with a torch each tap flips the mode, without one the
// button is hidden and a tap changes nothing.
TEST_F(ScanFlowTest, TorchButtonTogglesOnlyATorchThatExists) {
    Container().StartScan();
    EXPECT_FALSE(Container().CameraOverlay->TorchButton->Hidden());
    Container().CameraOverlay->TorchButton->Tap();
    EXPECT_EQ(device->GetTorchMode(), Platform::CaptureDevice::kTorchOn);
    Container().CameraOverlay->TorchButton->Tap();
    EXPECT_EQ(device->GetTorchMode(), Platform::CaptureDevice::kTorchOff);

    auto caps = FullCamera();
    caps.torch = false;
    device = std::make_shared<Platform::CaptureDevice>("no torch", caps);
    camera->SetDevice(device);
    Container().StartScan();
    EXPECT_TRUE(Container().CameraOverlay->TorchButton->Hidden()) << "a torch button without a torch";
    // Counts events of every kind, not only errors, so the tap below must log nothing whatever.
    const auto errors = world.Analytics().Events().size();
    Container().CameraOverlay->TorchButton->Tap();
    EXPECT_EQ(device->GetTorchMode(), Platform::CaptureDevice::kTorchOff);
    EXPECT_EQ(world.Analytics().Events().size(), errors);
}

// Setting the torch needs the configuration lock. When it is refused, the tap must end in one
// logged error, and the exception must not escape and stop the running scan.
TEST_F(ScanFlowTest, TorchWithRefusedLockIsReportedAndTheScanGoesOn) {
    auto caps = FullCamera();
    caps.configurationLockAvailable = false;
    device = std::make_shared<Platform::CaptureDevice>("locked", caps);
    camera->SetDevice(device);
    Container().StartScan();
    Container().CameraOverlay->TorchButton->Tap();
    EXPECT_EQ(ErrorCount("the camera must be locked for configuration to set its torch"), 1);
    EXPECT_TRUE(camera->Streaming());
}

// Closing takes the same screen clean-up as a recognised code but must deliver no script and leave
// no loading overlay.
TEST_F(ScanFlowTest, CloseButtonEndsTheScanWithoutResultAndAgainHasNoFurtherEffect) {
    TessrinWkController::ScanKind = Texts::ScanKindText1;
    Container().StartScan();
    Container().CameraOverlay->CloseButton->Tap();
    world.RunUntilIdle();
    EXPECT_FALSE(camera->Streaming());
    EXPECT_EQ(Container().CameraOverlay->Superview(), nullptr);
    EXPECT_FALSE(world.App().StatusBarHidden());
    EXPECT_EQ(ScriptsStartingWith(Scripts(), Texts::ScanKind1ScriptPrefix), 0);
    EXPECT_FALSE(IndicatorShown());
    // The container still holds the overlay that was taken off the screen, so a second tap does
    // reach a handler and must find nothing left to stop.
    Container().CameraOverlay->CloseButton->Tap();
    EXPECT_FALSE(camera->Streaming());
}

TEST_F(ScanFlowTest, SecondScanStopsTheFirstCameraBeforeStarting) {
    Container().StartScan();
    const auto first = Container().CameraOverlay;
    Container().StartScan();
    // Starts() counts over the whole test: one for each scan. A second start on top of a stream
    // that was never stopped would show below, where a single close has to end all streaming.
    EXPECT_EQ(camera->Starts(), 2);
    EXPECT_TRUE(camera->Streaming());
    EXPECT_EQ(first->Superview(), nullptr);
    // Only the second session's stream is open.
    Container().CameraOverlay->CloseButton->Tap();
    EXPECT_FALSE(camera->Streaming());
}

// A known orientation is passed through unchanged, 3 giving 3, whereas the unknown value 0 must
// become 1 and not be handed to the preview as it is.
TEST_F(ScanFlowTest, UnknownStatusBarOrientationGivesPortraitPreview) {
    world.SetOrientation(3);
    Container().StartScan();
    EXPECT_EQ(Container().PreviewLayer->VideoOrientation(), 3);
    world.App().SetStatusBarOrientation(0);
    Container().UpdatePreviewOrientation();
    EXPECT_EQ(Container().PreviewLayer->VideoOrientation(), 1);
}

// --- Hand-back rules.

struct HandBackCase {
    // Names the row. The six strings after it are the inputs that the rules look at, and the
    // remaining fields say what the page, the analytics and the screen must show afterwards.
    const char* name;
    std::string parameter;
    std::string kind;
    std::string resultUrl;
    std::string fallbackUrl;
    std::string target;
    std::string segment;
    // Exactly one of: a script, a load.
    std::string script;
    // "base" stands for the app's base URL with the result path and "VAL", which the test puts
    // together when it runs. With both script and load empty the rule must deliver nothing.
    std::string load;
    // Left empty where the row does not check the scan event.
    std::string eventValue;
    // Tells whether the rule itself brings the status bar back, since the test hides it again just
    // before the hand-back.
    bool statusBarShown;
    bool indicatorShown;
};

void PrintTo(const HandBackCase& c, std::ostream* os) {
    *os << c.name;
}

class HandBackTest : public ScanFlowTest, public ::testing::WithParamInterface<HandBackCase> {};

// Calls the hand-back directly, without a camera, so that one row tests one rule. Inputs are
// written to the container and to the controller's static fields, then the scripts, loads, event,
// overlay and status bar are compared with the row.
TEST_P(HandBackTest, RuleDeliversTheValue) {
    const auto& c = GetParam();
    auto& container = Container();
    container.ScanParameter = c.parameter;
    container.ScanPathSegment = c.segment;
    TessrinWkController::ScanKind = c.kind;
    TessrinWkController::ScanResultUrl = c.resultUrl;
    TessrinWkController::ScanResultFallbackUrl = c.fallbackUrl;
    TessrinWkController::ScanResultTarget = c.target;
    // Result pages stay loading, so nothing but the hand-back touches the loading overlay.
    world.Web().Page("https://portal.example/*").Ends(Platform::Sim::PageOutcome::HoldProvisional);
    // The base URL is held back as well, for the row that loads its result page from there.
    world.Web().Page(AppDelegate::BaseUrl + "*").Ends(Platform::Sim::PageOutcome::HoldProvisional);
    const std::string expectedLoad =
        c.load == "base" ? AppDelegate::BaseUrl + Texts::ScanResultPath + "VAL" : c.load;
    // The launch has already loaded a page and evaluated scripts, so both counts are noted and
    // only what comes after them is judged.
    const auto loads = LoadCount();
    const auto scripts = Scripts().size();
    // The camera scanner's last step before the hand-back shows the loading overlay and the status bar;
    // the bar hidden again here shows only if the rule shows it.
    container.DismissCameraScanner();
    world.App().SetStatusBarHidden(true);
    // The parser finds "VAL" in the code; the fallback would be the whole text.
    Platform::Spawn(container.SendScanResultAsync(
        std::make_shared<Platform::MachineReadableCodeObject>("QRCode", "91VAL")));
    world.RunUntilIdle();

    if (!c.script.empty()) {
        EXPECT_TRUE(Evaluated(c.script)) << Scripts().back();
    } else {
        // Only the page's own navigation may evaluate (the request handler's probe of a loaded URL).
        const auto after = Scripts();
        // Starts at the first script added since the count was taken. With nothing added, the
        // range is empty and the loop checks nothing.
        for (auto script = after.begin() + static_cast<std::ptrdiff_t>(scripts); script != after.end();
             ++script) {
            EXPECT_EQ(*script, Texts::RequestProbeScript);
        }
    }
    if (!c.load.empty()) {
        // Asserted before LastLoad is read, because without a new load that would be the launch
        // page and the comparison would mislead.
        ASSERT_GT(LoadCount(), loads);
        EXPECT_EQ(LastLoad(), expectedLoad);
    } else {
        EXPECT_EQ(LoadCount(), loads);
    }
    if (!c.eventValue.empty()) {
        EXPECT_EQ(EventCount(Texts::ScanEventName, c.eventValue), 1);
    }
    // Script rows end with the loading overlay gone, load rows keep it while their page is held,
    // and the row without a kind leaves it up.
    EXPECT_EQ(IndicatorShown(), c.indicatorShown);
    EXPECT_EQ(!world.App().StatusBarHidden(), c.statusBarShown);
}

// The order of the rules shows in the rows: a parameter wins over a kind and its result URL, and
// for kind 1 a result URL wins over a fallback URL, with the script used when both are empty. The
// Kind3 row removes each "scanfield-" from "scanfield-abscanfield-c", leaving "ab" and "c" joined
// as "abc". NoKind has a result URL and a URL target, yet neither counts without a kind.
INSTANTIATE_TEST_SUITE_P(
    Table, HandBackTest,
    ::testing::Values(
        HandBackCase{"ParameterWinsOverKind1", "p1", "scancode", "https://r/", "", "", "",
                     "tessrinScanResult(\"VAL\", \"p1\");", "", "parameter script", true, false},
        HandBackCase{"Kind1LoadsTheResultUrl", "", "scancode", "https://portal.example/back?code=", "", "",
                     "", "", "https://portal.example/back?code=VAL", "", false, true},
        HandBackCase{"Kind1LoadsTheFallbackUrl", "", "scancode", "", "https://portal.example/other?c=", "",
                     "", "", "https://portal.example/other?c=VAL", "", false, true},
        HandBackCase{"Kind1ScriptWithoutUrls", "", "scancode", "", "", "", "", "tessrinScanCode(\"VAL\");",
                     "", "", false, false},
        HandBackCase{"Kind2UrlTarget", "", "scanbatch", "", "", "URL", "", "", "base", "batch url", false,
                     true},
        HandBackCase{"Kind2Script", "", "scanbatch", "", "", "page", "", "tessrinScanBatch(\"VAL\");", "",
                     "batch script", true, false},
        HandBackCase{"Kind3RemovesEveryKindText", "", "scanfield-", "", "", "", "scanfield-abscanfield-c",
                     "tessrinScanField(\"VAL\", \"abc\");", "", "field script", true, false},
        HandBackCase{"NoKindDeliversNothing", "", "", "https://r/", "", "url", "", "", "", "", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanFlowTest, HostileCodeReachesThePageOnlyAsEscapedLiteralOrEncodedUrl) {
    // Holds characters that could end or break a script literal: both quotes, a backslash, a
    // newline, a closing script tag and U+2028, which older JavaScript treats as a line end inside
    // a string.
    const std::string hostile = "a\"b'c\\d\n</script>\u2028";
    TessrinWkController::ScanKind = Texts::ScanKindText3;
    // The path segment is the script's second argument and goes through the same escaping, so it
    // carries a quote too.
    Container().ScanPathSegment = "x\"y";
    ScanWithCamera(hostile);
    EXPECT_TRUE(Evaluated(Texts::ScanKind3ScriptPrefix + JsString::Literal(hostile) +
                          Texts::ScanScriptSeparator + JsString::Literal("x\"y") + Texts::ScanScriptSuffix));

    TessrinWkController::ScanKind = Texts::ScanKindText1;
    TessrinWkController::ScanResultUrl = "https://portal.example/back?code=";
    // In the URL case the characters with a meaning there are encoded: & becomes %26, = becomes
    // %3D, # becomes %23 and the space %20. Left as they are, & would begin a new parameter and #
    // would cut the rest off as a fragment.
    ScanWithCamera("a&b=c#d e");
    EXPECT_EQ(LastLoad(), "https://portal.example/back?code=a%26b%3Dc%23d%20e");
}

TEST_F(ScanFlowTest, FailingResultScriptEndsTheFlowQuietly) {
    TessrinWkController::ScanKind = Texts::ScanKindText1;
    // The failure is tied to the exact script text, so it strikes the hand-back of "A1" and leaves
    // the app's other scripts alone.
    world.Web().Fail(Texts::ScanKind1ScriptPrefix + JsString::Literal("A1") + Texts::ScanKind1ScriptSuffix);
    ScanWithCamera("A1");
    // The failing script must still take the loading overlay away; the error goes to the
    // analytics, and no exception may leave the flow.
    EXPECT_FALSE(IndicatorShown());
    const auto& events = world.Analytics().Events();
    EXPECT_TRUE(
        std::any_of(events.begin(), events.end(), [](const auto& e) { return e.name == Texts::ErrorEvent; }));
}

// --- Kit picker.

class KitPickerTest : public ScanFlowTest {
protected:
    // Sets the kind and parameter before StartScan, because the picker takes its mode from them
    // when it is created. The parameter is written even when empty, which clears one left by an
    // earlier call in the same test. ASSERT_NE returns from the function it stands in, so this
    // helper has to return void.
    void StartKit(const std::string& kind, const std::string& parameter = "") {
        TessrinWkController::ScanKind = kind;
        Container().ScanParameter = parameter;
        Container().ScannerType = Texts::KitScannerType;
        Container().StartScan();
        ASSERT_NE(Container().BarcodePicker, nullptr);
    }
    // Looks the picker up on each call and needs one to be open. Once it is closed the container's
    // pointer is null, so tests that look at a closed picker keep their own shared pointer.
    Platform::BarcodeKitPicker& Picker() { return *Container().BarcodePicker; }
    // Takes the session by reference, so a stop requested during the callback can be read from the
    // test's own object afterwards.
    void Deliver(Platform::BarcodeKitScanSession& session) {
        Picker().DeliverScan(session);
        world.RunUntilIdle();
    }
    std::string BatchScript(const std::string& text) {
        return Texts::ScanKind2ScriptPrefix + JsString::Literal(text) + Texts::ScanScriptSuffix;
    }
};

// Walks through three starts: kind 1 gives single-code mode, kind 2 the multi-code mode with a
// frame delegate, and kind 2 with a parameter falls back to single-code mode.
TEST_F(KitPickerTest, SettingsOverlayAndDelegatesOfEachMode) {
    StartKit(Texts::ScanKindText1);
    const auto& settings = Picker().Settings();
    EXPECT_EQ(settings.EnabledSymbologies().size(), 9u);
    EXPECT_FALSE(settings.MatrixScanEnabled());
    const auto& counts = settings.SymbologySettings().at(Platform::kSymbologyCode128).ActiveSymbolCounts;
    // Code 128 is accepted with 7 to 20 symbols. The frame tests below rely on this range: a code
    // of 13 characters passes and "ABCDE" with 5 is refused.
    EXPECT_EQ(counts, (std::set<int>{7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    auto& overlay = Picker().OverlayController();
    EXPECT_FALSE(overlay.ToolBarShown());
    EXPECT_TRUE(overlay.BeepEnabled());
    EXPECT_FALSE(overlay.TorchEnabled());
    const auto& subviews = overlay.GetView()->Subviews();
    // Asserted, because the three lines below index into the list. The order of title, torch and
    // close button is part of the check.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], Container().ScanTitleLabel);
    EXPECT_FALSE(Container().ScanTitleLabel->Hidden());
    EXPECT_EQ(subviews[1], Container().ScanTorchButton);
    EXPECT_EQ(subviews[2], Container().ScanCloseButton);
    EXPECT_EQ(Picker().ProcessFrameDelegate(), nullptr);
    EXPECT_EQ(Picker().PresentingViewController(), &Container());
    EXPECT_TRUE(Picker().IsScanning());

    // Starting again replaces the picker, so the references taken above no longer describe the
    // open one and Picker() is asked afresh.
    StartKit(Texts::ScanKindText2);
    EXPECT_TRUE(Picker().Settings().MatrixScanEnabled());
    EXPECT_EQ(Picker().Settings().MaxNumberOfCodesPerFrame(), 6);
    EXPECT_NE(Picker().ProcessFrameDelegate(), nullptr);

    // The parameter outranks the kind: a value meant for one field needs a single code, so matrix
    // scanning stays off although the kind is the batch one.
    StartKit(Texts::ScanKindText2, "field");
    EXPECT_FALSE(Picker().Settings().MatrixScanEnabled());
}

TEST_F(KitPickerTest, SingleCodeStopsDismissesAndHandsBackRawText) {
    StartKit(Texts::ScanKindText1);
    Platform::BarcodeKitScanSession session;
    // A callback without codes comes first and must leave both the session and the picker as they
    // are.
    session.SetFrame({}, {});
    Deliver(session);
    EXPECT_FALSE(session.IsStopped());
    EXPECT_NE(Picker().PresentingViewController(), nullptr);

    // The leading 91 is a key of the prefix table, so "91XYZ" reaches the page as "XYZ", while the
    // event records both the full text and the parsed value.
    const auto code = KitCode("91XYZ", Platform::kSymbologyCode128);
    session.SetFrame({code}, {code});
    Deliver(session);
    EXPECT_TRUE(session.IsStopped());
    EXPECT_EQ(Picker().PresentingViewController(), nullptr);
    EXPECT_TRUE(
        Evaluated(Texts::ScanKind1ScriptPrefix + JsString::Literal("XYZ") + Texts::ScanKind1ScriptSuffix));
    EXPECT_EQ(EventCount(Texts::ScanEventName, Texts::KitScanEventPrefix + "code128" +
                                                   Texts::ScanEventSymbologySeparator + "91XYZ" +
                                                   Texts::ScanEventValueSeparator + "XYZ"),
              1);
}

TEST_F(KitPickerTest, CameraPictureFillsThePickerBehindTheOverlay) {
    StartKit(Texts::ScanKindText1);
    const auto& preview = Picker().Preview();
    const auto& subviews = Picker().GetView()->Subviews();
    ASSERT_EQ(subviews.size(), 2u);
    // First in the list means drawn lowest, so the camera picture lies behind the overlay and its
    // buttons stay visible.
    EXPECT_EQ(subviews.front(), preview);
    EXPECT_EQ(subviews.back(), Picker().OverlayController().GetView());

    // Frames are assigned during layout, so a pass is run by hand before the preview and overlay
    // are compared with the bounds of the picker's view.
    Picker().RunLayoutPass();
    EXPECT_EQ(preview->Frame(), Picker().GetView()->Bounds());
    EXPECT_EQ(Picker().OverlayController().GetView()->Frame(), Picker().GetView()->Bounds());

    EXPECT_EQ(preview->LatestFrame(), nullptr);
    // The frame is 4 by 2 with one byte for each pixel, hence 8 bytes. It reaches the preview only
    // when the queued work runs.
    camera->DeliverFrame({4, 2, std::vector<std::uint8_t>(8, 200)});
    world.RunUntilIdle();
    ASSERT_NE(preview->LatestFrame(), nullptr);
    EXPECT_EQ(preview->LatestFrame()->width, 4);
}

// The torch is lit first so that closing has something to undo: torch, camera, presentation and
// the picker itself must all be released.
TEST_F(KitPickerTest, CloseButtonTurnsTorchOffStopsDismissesAndDisposes) {
    StartKit(Texts::ScanKindText1);
    // Keeps the picker alive for the checks below, since the container drops its own pointer on
    // close.
    const auto picker = Container().BarcodePicker;
    Container().ScanTorchButton->Tap();
    EXPECT_TRUE(picker->TorchOn());
    EXPECT_EQ(device->GetTorchMode(), Platform::CaptureDevice::kTorchOn);
    Container().ScanCloseButton->Tap();
    EXPECT_FALSE(picker->TorchOn());
    EXPECT_FALSE(camera->Streaming());
    EXPECT_EQ(picker->PresentingViewController(), nullptr);
    EXPECT_TRUE(picker->IsDisposed());
    EXPECT_EQ(Container().BarcodePicker, nullptr);
}

// Cancel takes the picker off the screen but neither disposes nor releases it; the container does
// that when a page has finished loading, as the next test shows.
TEST_F(KitPickerTest, OverlayCancelOnlyDismisses) {
    StartKit(Texts::ScanKindText1);
    Picker().OverlayController().Cancel();
    EXPECT_EQ(Picker().PresentingViewController(), nullptr);
    ASSERT_NE(Container().BarcodePicker, nullptr);
    EXPECT_FALSE(Picker().IsDisposed());
}

// StopLoadTimer also tidies up a dismissed picker. It must look at whether the picker is
// presented: a page that finishes during a scan would otherwise dispose the picker the user is
// looking at.
TEST_F(KitPickerTest, FinishedPageDisposesOnlyAPickerOffScreen) {
    StartKit(Texts::ScanKindText1);
    Container().StopLoadTimer();
    ASSERT_NE(Container().BarcodePicker, nullptr);
    EXPECT_TRUE(Picker().IsScanning());
    const auto picker = Container().BarcodePicker;
    Picker().OverlayController().Cancel();
    Container().StopLoadTimer();
    EXPECT_EQ(Container().BarcodePicker, nullptr);
    EXPECT_TRUE(picker->IsDisposed());
}

// The second scan uses the other engine, so the clean-up must cover an open picker even when the
// new scan does not create one. Both engines draw on the same camera, hence two starts.
TEST_F(KitPickerTest, SecondScanStopsTheOpenPickerFirst) {
    StartKit(Texts::ScanKindText1);
    const auto first = Container().BarcodePicker;
    Container().ScannerType = "";
    Container().StartScan();
    EXPECT_TRUE(first->IsDisposed());
    EXPECT_EQ(first->PresentingViewController(), nullptr);
    EXPECT_EQ(camera->Starts(), 2);
    EXPECT_TRUE(camera->Streaming());
}

// Calls the frame delegate directly with two tracked codes, the third list of SetFrame. The
// unknown one must be rejected and the known one kept, and the frame must be released at the end
// of the callback.
TEST_F(KitPickerTest, FrameDelegateRejectsOnlyUnknownTrackedCodes) {
    StartKit(Texts::ScanKindText2);
    const auto unknown = KitCode("??", Platform::kSymbologyUnknown);
    const auto known = KitCode("ok", Platform::kSymbologyQr);
    Platform::BarcodeKitScanSession session;
    session.SetFrame({}, {}, {unknown, known});
    Platform::BarcodeKitFrame frame({});
    Picker().ProcessFrameDelegate()->DidProcessFrame(Picker(), frame, session);
    EXPECT_EQ(session.RejectedCodes(), (Codes{unknown}));
    EXPECT_TRUE(frame.Released());
}

// Both codes start with key 91 and so have a primary value at once. The first in frame order,
// "AAA", ends the scan in one callback; "BBB" is recorded in SeenCodes but never sent.
TEST_F(KitPickerTest, MultiCodeFirstParsedValueWinsAndTheSecondIsOnlySeen) {
    StartKit(Texts::ScanKindText2);
    const auto a = KitCode("91AAA");
    const auto b = KitCode("91BBB");
    Platform::BarcodeKitScanSession session;
    session.SetFrame({a, b}, {a, b});
    Deliver(session);
    EXPECT_TRUE(session.IsStopped());
    EXPECT_EQ(Container().KitScanDelegate->SeenCodes.size(), 2u);
    EXPECT_TRUE(Evaluated(BatchScript("AAA")));
    EXPECT_FALSE(Evaluated(BatchScript("BBB")));
}

// Neither text has a prefix to parse, so the choice is put off to give a better code time to
// appear. Callbacks one and two leave the session running, the third settles on the five-character
// "12345".
TEST_F(KitPickerTest, MultiCodeWaitsForMoreCallbacksBeforeChoosing) {
    StartKit(Texts::ScanKindText2);
    const auto five = KitCode("12345");
    const auto eight = KitCode("ABCDEFGH");
    Platform::BarcodeKitScanSession session;
    session.SetFrame({five, eight}, {five, eight});
    Deliver(session);
    // No primary value on the first callback: scanning goes on.
    EXPECT_FALSE(session.IsStopped());
    EXPECT_TRUE(Picker().IsScanning());
    // The first list holds the codes new in this callback. It is empty now, and the callback still
    // counts towards the three.
    session.SetFrame({}, {five, eight});
    Deliver(session);
    EXPECT_FALSE(session.IsStopped());
    EXPECT_TRUE(Picker().IsScanning());
    Deliver(session);
    EXPECT_TRUE(session.IsStopped());
    EXPECT_TRUE(Evaluated(BatchScript("12345")));
}

struct ChoiceCase {
    const char* name;
    std::vector<std::string> texts;
    std::string chosen;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

// Built on KitPickerTest so that each row runs through a real picker and its scan delegate rather
// than calling the choice on its own.
class ChoiceRuleTest : public KitPickerTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Delivers the codes of a row as one frame and then twice without new ones, so that the third
// callback must pick the row's expected text.
TEST_P(ChoiceRuleTest, ChoosesAmongDistinctCodes) {
    StartKit(Texts::ScanKindText2);
    Codes codes;
    for (const auto& text : GetParam().texts) {
        codes.push_back(KitCode(text));
    }
    Platform::BarcodeKitScanSession session;
    session.SetFrame(codes, codes);
    Deliver(session);
    // The second callback without new codes still waits; the third chooses.
    session.SetFrame({}, codes);
    Deliver(session);
    EXPECT_FALSE(session.IsStopped());
    Deliver(session);
    EXPECT_TRUE(Evaluated(BatchScript(GetParam().chosen))) << (Scripts().empty() ? "" : Scripts().back());
}

// The rows give the order of preference. A ten-character match such as "ab12345678" beats an
// earlier "12345", and "Ab12345678" keeps its capital in the result. Without one, the first
// five-character code wins over "54321"; a parsed alternate turns "10LOT" into "LOT"; failing all
// that, the last code is taken. Two equal texts count as one code, which gives its parsed value if
// it has one ("21SER" gives "SER") and its text otherwise.
INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceRuleTest,
    ::testing::Values(ChoiceCase{"TenCharacterMatchWins", {"12345", "ab12345678", "ABCDEFGH"}, "ab12345678"},
                      ChoiceCase{
                          "MixedCaseTenCharacterMatchesLowered", {"12345", "Ab12345678"}, "Ab12345678"},
                      ChoiceCase{"FiveCharactersWithoutMatch", {"ABCDEFGH", "12345", "54321"}, "12345"},
                      ChoiceCase{"LastCodeWhenNothingElse", {"ABCDEFGH", "XYZ"}, "XYZ"},
                      ChoiceCase{"ParsedAlternateWithoutMatch", {"10LOT", "ABCDEFGH"}, "LOT"},
                      ChoiceCase{"OneDistinctCodeGivesItsText", {"ABCDEFGH", "ABCDEFGH"}, "ABCDEFGH"},
                      ChoiceCase{"OneDistinctParsedCodeGivesParserText", {"21SER", "21SER"}, "SER"}),
    [](const auto& info) { return std::string(info.param.name); });

// The target is written "Url" here and "URL" in the hand-back table, so the comparison must ignore
// case. "91A B" is parsed to "A B" first and encoded after that, which gives "A%20B".
TEST_F(KitPickerTest, MultiCodeUrlTargetLoadsTheEncodedChoice) {
    TessrinWkController::ScanResultTarget = "Url";
    StartKit(Texts::ScanKindText2);
    const auto code = KitCode("91A B");
    Platform::BarcodeKitScanSession session;
    session.SetFrame({code}, {code});
    Deliver(session);
    EXPECT_EQ(LastLoad(), AppDelegate::BaseUrl + Texts::ScanResultPath + "A%20B");
    EXPECT_EQ(EventCount(Texts::ScanEventName, Texts::ScanKind2UrlEventValue), 1);
}

// --- Frames read by the real readers.

// Clean camera frames: the labels, a grey gradient, no noise.
Platform::VideoFrame Frame(const std::vector<TestSupport::Label>& labels) {
    return TestSupport::CameraFrame(labels, {1280, 720, 0, 0, 1});
}

const std::string kFnc1 = "\u00f1";  // the writer's FNC1 in Code 128

struct ReadFrameCase {
    const char* name;
    bool kit;
    std::vector<TestSupport::Label> labels;
    std::string event;  // symbology: code text -> parsed value
    std::string value;  // what the page receives
};

void PrintTo(const ReadFrameCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadFrameTest : public KitPickerTest, public ::testing::WithParamInterface<ReadFrameCase> {};

// What the readers read in the camera's frames reaches the page: ordinary codes whole, GS1 data (FNC1
// first) cut into its elements; the kit applies its symbol counts to every code of the frame before it
// takes one.
TEST_P(ReadFrameTest, PageReceivesWhatTheFramesShow) {
    // Starts the engine of the row and feeds it camera frames, so decoding, parsing and hand-back
    // are tested together instead of with codes made by hand.
    const auto& c = GetParam();
    if (c.kit) {
        StartKit(Texts::ScanKindText1);
    } else {
        TessrinWkController::ScanKind = Texts::ScanKindText1;
        Container().StartScan();
    }
    const auto frame = Frame(c.labels);
    // A code one reader read needs a second frame.
    for (int i = 0; i < 3 && camera->Streaming(); ++i) {
        // The loop ends as soon as a taken code has stopped the camera, so no frame is delivered
        // to a scan that is already over. Running the world after each frame lets the reader
        // finish before the next one.
        camera->DeliverFrame(frame);
        world.RunUntilIdle();
    }
    EXPECT_TRUE(
        Evaluated(Texts::ScanKind1ScriptPrefix + JsString::Literal(c.value) + Texts::ScanKind1ScriptSuffix))
        << (Scripts().empty() ? "" : Scripts().back());
    EXPECT_EQ(EventCount(Texts::ScanEventName,
                         (c.kit ? Texts::KitScanEventPrefix : Texts::CameraScanEventPrefix) + c.event),
              1)
        << c.event;
}

using Format = ZXing::BarcodeFormat;

// An empty part after the arrow means nothing was parsed and the page got the whole text. In the
// camera's GS1 row, key 01 takes the 14 digits 04012345678901, then 91 gives "VAL"; the FNC1
// itself does not appear in the event text. In the ITF rows 91 is cut from 9112345678, leaving
// 12345678. In the last row "ABCDE" has 5 symbols, below the kit's minimum of 7, so the EAN-13 is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadFrameTest,
    ::testing::Values(
        ReadFrameCase{"CameraOrdinaryCode128StaysWhole",
                      false,
                      {{Format::Code128, "2025930417", 0.5, 0.5, 700, 200, 0}},
                      "Code128: 2025930417 -> ",
                      "2025930417"},
        ReadFrameCase{"CameraOrdinaryDigitsStayWhole",
                      false,
                      {{Format::Code128, "12345678912", 0.5, 0.5, 700, 200, 0}},
                      "Code128: 12345678912 -> ",
                      "12345678912"},
        ReadFrameCase{"CameraGs1DataAreCut",
                      false,
                      {{Format::Code128, kFnc1 + "0104012345678901" + "91VAL", 0.5, 0.5, 900, 200, 0}},
                      "Code128: 010401234567890191VAL -> VAL",
                      "VAL"},
        ReadFrameCase{"KitOrdinaryCode128StaysWhole",
                      true,
                      {{Format::Code128, "2025930417", 0.5, 0.5, 700, 200, 0}},
                      "code128: 2025930417 -> ",
                      "2025930417"},
        ReadFrameCase{"KitGs1DataAreCut",
                      true,
                      // Use by (17) and a value (91): 13 characters, inside the kit's Code 128 counts.
                      {{Format::Code128, kFnc1 + "17261231" + "91VAL", 0.5, 0.5, 700, 200, 0}},
                      "code128: 1726123191VAL -> VAL",
                      "VAL"},
        // An ITF that is not a 14-digit case code keeps the prefix walk.
        ReadFrameCase{"CameraItfOfTenDigitsIsWalked",
                      false,
                      {{Format::ITF, "9112345678", 0.5, 0.5, 600, 200, 0}},
                      "ITF: 9112345678 -> 12345678",
                      "12345678"},
        ReadFrameCase{"KitItfOfTenDigitsIsWalked",
                      true,
                      {{Format::ITF, "9112345678", 0.5, 0.5, 600, 200, 0}},
                      "itf: 9112345678 -> 12345678",
                      "12345678"},
        ReadFrameCase{"KitTakesTheEan13BesideACode128ItRefuses",
                      true,
                      {{Format::Code128, "ABCDE", 0.5, 0.3, 500, 180, 0},
                       {Format::EAN13, "4006381333931", 0.5, 0.75, 500, 180, 0}},
                      "ean13: 4006381333931 -> 4006381333931",
                      "4006381333931"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArticleNumberCase {
    const char* name;
    bool kit;
    // Selects the batch kind, which puts the kit into multi-code mode; the table sets it only
    // together with the kit.
    bool multiCode;
    Format format;
    std::string text;
};

void PrintTo(const ArticleNumberCase& c, std::ostream* os) {
    *os << c.name;
}

class ArticleNumberFrameTest : public KitPickerTest,
                               public ::testing::WithParamInterface<ArticleNumberCase> {};

// An EAN, UPC or ITF-14 case code read from the camera's frames reaches the page as its whole text on
// every path and in every mode, although its digits start with keys of the prefix table (91, 10, 240).
TEST_P(ArticleNumberFrameTest, ReachesThePageWhole) {
    const auto& c = GetParam();
    // The kind decides the script prefix as well as the kit's mode, so the expected script below
    // has to be chosen by the same flag.
    const std::string kind = c.multiCode ? Texts::ScanKindText2 : Texts::ScanKindText1;
    if (c.kit) {
        StartKit(kind);
    } else {
        TessrinWkController::ScanKind = kind;
        Container().StartScan();
    }
    const auto frame = Frame({{c.format, c.text, 0.5, 0.5, 500, 200, 0}});
    // The multi-code mode may wait for three callbacks before it chooses.
    for (int i = 0; i < 4 && camera->Streaming(); ++i) {
        // Stops once the camera does, so the single-code rows use fewer frames than the multi-code
        // ones.
        camera->DeliverFrame(frame);
        world.RunUntilIdle();
    }
    const std::string script =
        c.multiCode ? BatchScript(c.text)
                    : Texts::ScanKind1ScriptPrefix + JsString::Literal(c.text) + Texts::ScanKind1ScriptSuffix;
    const auto scripts = Scripts();
    // Counts exact matches and not just presence: a cut text gives 0 and a double hand-back gives
    // 2, and both fail with the full script list printed.
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), script), 1) << ::testing::PrintToString(scripts);
}

// Each text must carry a correct check digit, or the readers would refuse it. For 9123456789013
// the first twelve digits, weighted 1 and 3 in turn, add up to 107, so the last digit is 3. Taken
// through the prefix table, the same code would lose its 91 and arrive as 23456789013.
INSTANTIATE_TEST_SUITE_P(
    Table, ArticleNumberFrameTest,
    ::testing::Values(
        ArticleNumberCase{"CameraEan13UnderAValueKey", false, false, Format::EAN13, "9300605123458"},
        ArticleNumberCase{"CameraEan13UnderAnotherValueKey", false, false, Format::EAN13, "9123456789013"},
        ArticleNumberCase{"CameraEan8", false, false, Format::EAN8, "91234568"},
        ArticleNumberCase{"CameraUpcA", false, false, Format::UPCA, "912345678908"},
        ArticleNumberCase{"KitEan13UnderAValueKey", true, false, Format::EAN13, "9300605123458"},
        ArticleNumberCase{"KitEan13UnderAnotherValueKey", true, false, Format::EAN13, "9123456789013"},
        ArticleNumberCase{"KitMultiCodeEan13UnderABatchKey", true, true, Format::EAN13, "1012345678904"},
        ArticleNumberCase{"KitMultiCodeEan13UnderAnAdditionalIdKey", true, true, Format::EAN13,
                          "2400123456780"},
        ArticleNumberCase{"KitMultiCodeEan8UnderAValueKey", true, true, Format::EAN8, "91234568"},
        ArticleNumberCase{"CameraItf14UnderAValueKey", false, false, Format::ITF, "91012345678907"},
        ArticleNumberCase{"CameraItf14UnderABatchKey", false, false, Format::ITF, "10012345678902"},
        ArticleNumberCase{"KitItf14UnderAValueKey", true, false, Format::ITF, "91012345678907"},
        ArticleNumberCase{"KitMultiCodeItf14UnderABatchKey", true, true, Format::ITF, "10012345678902"},
        ArticleNumberCase{"KitMultiCodeItf14UnderAnAdditionalIdKey", true, true, Format::ITF,
                          "24001234567895"},
        ArticleNumberCase{"KitMultiCodeItf14UnderAValueKey", true, true, Format::ITF, "91012345678907"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without the reader module neither engine starts: one message each, nothing left on screen, no
// frames read.
TEST_F(KitPickerTest, MissingReaderModuleStopsBothEnginesFromStarting) {
    // Set before the first scan of this process and replacing any value already there. The change
    // stays in this test, since each test has a process of its own.
    ASSERT_EQ(::setenv("TESSRIN_CODEREADER_MODULE", "/nonexistent/libtessrin_codereader.so", 1), 0);
    std::vector<std::string> lines;
    Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
    // Compares only the start of the message, because the reason given after the colon depends on
    // the system's loader.
    const auto failures = [&] {
        const auto& events = world.Analytics().Events();
        return std::count_if(events.begin(), events.end(), [](const auto& event) {
            return event.name == Texts::ErrorEvent && event.parameters &&
                   event.parameters->count(Texts::ErrorParameter) &&
                   event.parameters->at(Texts::ErrorParameter)
                       .starts_with(Texts::ScanStartErrorPrefix +
                                    "the barcode reader module cannot be used: ");
        });
    };

    TessrinWkController::ScanKind = Texts::ScanKindText1;
    Container().ScannerType = Texts::KitScannerType;
    Container().StartScan();
    EXPECT_EQ(failures(), 1);
    // The kit must fail before anything is presented, so neither a picker nor a presented
    // controller may remain.
    EXPECT_EQ(Container().BarcodePicker, nullptr);
    EXPECT_EQ(Container().PresentedViewController(), nullptr);
    EXPECT_EQ(EventCount(Texts::ScanStartEventName, Texts::KitScannerType + Texts::KitScanEventSuffix), 0);

    // The camera scanner hits the same missing module, which makes two messages in all: one for
    // each attempt.
    Container().ScannerType = "";
    Container().StartScan();
    EXPECT_EQ(failures(), 2);
    ASSERT_NE(Container().CameraOverlay, nullptr);
    EXPECT_EQ(Container().CameraOverlay->Superview(), nullptr);

    // Frames offered after both failed starts must find no one listening. A line about a frame not
    // decoded would show that some scan was still trying to read.
    for (int i = 0; i < 3; ++i) {
        camera->DeliverFrame(Frame({{Format::QRCode, "never read", 0.5, 0.5, 300, 300, 0}}));
        world.RunUntilIdle();
    }
    // The sink writes to the local vector, so it is taken away before that goes out of scope.
    Platform::Console::SetSink({});
    EXPECT_FALSE(camera->Streaming());
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.starts_with("Frame not decoded"); }),
              0);
}

// The kit's overlay offers a torch button only for a camera that has a torch, as the camera scanner.
TEST_F(KitPickerTest, TorchButtonOnlyForACameraWithATorch) {
    StartKit(Texts::ScanKindText1);
    EXPECT_FALSE(Container().ScanTorchButton->Hidden());
    auto caps = FullCamera();
    caps.torch = false;
    device = std::make_shared<Platform::CaptureDevice>("no torch", caps);
    camera->SetDevice(device);
    // Started while the first picker is still open, so the visibility must come from the new
    // device and not be carried over.
    StartKit(Texts::ScanKindText1);
    EXPECT_TRUE(Container().ScanTorchButton->Hidden()) << "a torch button without a torch";
    // Going back to a camera with a torch shows that hiding the button is decided anew for each
    // scan and does not stick.
    camera->SetDevice(std::make_shared<Platform::CaptureDevice>("torch", FullCamera()));
    StartKit(Texts::ScanKindText1);
    EXPECT_FALSE(Container().ScanTorchButton->Hidden());
}

}  // namespace
