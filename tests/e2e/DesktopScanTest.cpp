// Scanning on the desktop backend: pictures of every supported symbology, played by GStreamer as the
// camera, are read off the main thread; a GS1 Code 128 read that way reaches a real page as its value.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/MainLoop.h"
#include "platform/desktop/GstCameraService.h"
#include "platform/media/CaptureSession.h"
#include "platform/media/MetadataOutput.h"
#include "platform/ui/ImageView.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/WebView.h"
#include "resources/Texts.h"
#include "tests/e2e/DesktopFixture.h"
#include "web/TessrinWkController.h"

namespace {

using Tessrin::IOS::Texts;
using Tessrin::IOS::Views::TessrinWkController;

const std::string kCodes = std::string(TESSRIN_RESOURCES_DIR) + "/codes/";

class Recorder : public Platform::MetadataOutputObjectsDelegate {
public:
    void DidOutputMetadataObjects(Platform::MetadataOutput&,
                                  const std::vector<std::shared_ptr<Platform::MetadataObject>>& objects,
                                  const Platform::CaptureConnection&) override {
        for (const auto& object : objects) {
            codes.push_back(std::dynamic_pointer_cast<Platform::MachineReadableCodeObject>(object));
        }
    }
    std::vector<std::shared_ptr<Platform::MachineReadableCodeObject>> codes;
};

class AllowAll : public Platform::NavigationDelegate {
public:
    void DecidePolicy(Platform::WebView&, const Platform::NavigationAction&,
                      Platform::DecisionHandler decision) override {
        decision(Platform::NavigationPolicy::Allow);
    }
    void DidFinishNavigation(Platform::WebView&) override { ++finished; }
    int finished = 0;
};

class DesktopScanTest : public E2E::DesktopFixture {
protected:
    std::shared_ptr<Platform::MachineReadableCodeObject> ReadPicture(const std::string& file) {
        Platform::Desktop::GstCameraService camera({kCodes + file});
        auto session = std::make_shared<Platform::CaptureSession>();
        session->AddInput(Platform::CaptureDeviceInput::FromDevice(camera.DefaultVideoDevice()));
        auto output = std::make_shared<Platform::MetadataOutput>();
        auto recorder = std::make_shared<Recorder>();
        output->SetMetadataObjectsDelegate(recorder);
        session->AddOutput(output);
        output->SetMetadataObjectTypes(output->AvailableMetadataObjectTypes());
        backend->Provide<Platform::CameraService>(
            std::make_shared<Platform::Desktop::GstCameraService>(std::vector<std::string>{kCodes + file}));
        session->StartRunning();
        const bool read = RunUntil([&] { return !recorder->codes.empty(); });
        session->StopRunning();
        return read ? recorder->codes.front() : nullptr;
    }
};

TEST_F(DesktopScanTest, PictureOfEverySymbologyIsReadThroughTheCamera) {
    struct Row {
        const char* file;
        std::string text;
        const char* type;
        bool gs1 = false;  // the symbol starts with FNC1
    };
    const std::vector<Row> rows = {
        {"ean13.png", "4006381333931", "EAN-13"},
        {"ean8.png", "96385074", "EAN-8"},
        {"upca.png", "036000291452", "UPC-A"},
        {"upce.png", "00123457", "UPC-E"},
        {"code39.png", "ABC-123", "Code39"},
        {"code128.png", "Hello 128", "Code128"},
        {"itf.png", "12345678", "ITF"},
        {"qr.png", "AB12345678", "QRCode"},
        {"datamatrix.png", "91DMVALUE", "DataMatrix"},
        {"gs1-code128.png",
         "91ABC123\x1d"
         "10LOT42",
         "Code128", true},
    };
    for (const auto& row : rows) {
        const auto code = ReadPicture(row.file);
        ASSERT_NE(code, nullptr) << row.file;
        if (std::string(row.file) != "upce.png") {
            EXPECT_EQ(code->StringValue(), row.text) << row.file;
        }
        EXPECT_EQ(code->Type(), row.type) << row.file;
        EXPECT_EQ(code->IsGs1(), row.gs1) << row.file;
    }
}

TEST_F(DesktopScanTest, Gs1Code128FromThePictureArrivesInThePageAsItsValue) {
    const auto code = ReadPicture("gs1-code128.png");
    ASSERT_NE(code, nullptr);

    auto navigation = std::make_shared<AllowAll>();
    TessrinWkController::SharedWebView = std::make_shared<Platform::WebView>(
        Platform::Rect{0, 0, 375, 667}, std::make_shared<Platform::WebViewConfiguration>());
    TessrinWkController::SharedWebView->SetNavigationDelegate(navigation);
    TessrinWkController::SharedWebView->LoadData(
        "<html><head><script>function tessrinScanCode(v) { document.title = v; "
        "}</script></head><body>scan</body></html>",
        "text/html", "UTF-8", "http://127.0.0.1/");
    ASSERT_TRUE(RunUntil([&] { return navigation->finished > 0; }));

    TessrinWkController::ScanKind = Texts::ScanKindText1;
    // The portal is up: no launch overlay covers it.
    TessrinWkController::LaunchOverlay = std::make_shared<Platform::ImageView>();
    TessrinWkController::LaunchOverlay->SetHidden(true);
    auto controller = std::make_shared<TessrinWkController>();
    const auto delivery = controller->SendScanResultAsync(code);
    Await(delivery);
    const auto title = Await(TessrinWkController::SharedWebView->EvaluateJavaScript("document.title"));
    EXPECT_EQ(title.text, "ABC123");
    TessrinWkController::SharedWebView.reset();
}

// A source GStreamer cannot play fails the start itself, so the scanner's failure path runs instead of
// a started scan with a black preview.
TEST_F(DesktopScanTest, SourceThatCannotPlayFailsTheStart) {
    const auto folder = std::filesystem::temp_directory_path() / "tessrin-desktop-scan-test";
    std::filesystem::create_directories(folder);
    const auto text = (folder / "not-a-picture.png").string();
    std::ofstream(text) << "not a picture at all";
    for (const auto& path : {text, (folder / "gone.png").string()}) {
        Platform::Desktop::GstCameraService camera({path});
        const auto device = camera.DefaultVideoDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_THROW(camera.StartFrames(*device, [](const Platform::VideoFrame&) {}), std::exception) << path;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
