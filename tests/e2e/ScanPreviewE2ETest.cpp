// The camera scanner on the desktop backend shows what the camera sees: a picture played by GStreamer
// as the camera is drawn in the window, filling the scanner, under its title strip, bar and buttons.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/GstCameraService.h"
#include "platform/media/PreviewLayer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/WindowPicture.h"
#include "web/TessrinWkController.h"

// Last: it brings Xlib's macros.
#include "tests/e2e/KeyboardInput.h"

namespace {

using Platform::Rect;
using Tessrin::IOS::AppDelegate;
using Tessrin::IOS::Views::TessrinWkController;

// The container with its view only: no portal page, no connectivity check.
class ScannerOnlyController : public TessrinWkController {
public:
    void ViewDidLoad() override { Platform::ViewController::ViewDidLoad(); }
};

// A portrait camera picture with no code in it: dark on the left half, light on the right.
std::string WriteHalvesPicture(const std::string& path) {
    constexpr int kWidth = 480;
    constexpr int kHeight = 640;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kWidth, kHeight);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            guchar* p = pixels + y * stride + x * 3;
            p[0] = p[1] = p[2] = x < kWidth / 2 ? 20 : 235;
        }
    }
    const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr) != FALSE;
    g_object_unref(pixbuf);
    return saved ? path : std::string();
}

class ScanPreviewE2ETest : public E2E::DesktopFixture {
protected:
    void TearDown() override {
        if (controller) {
            controller->CloseCameraScanner();
            if (const auto picker = controller->BarcodePicker) {
                picker->StopScanning();
                picker->Dispose();
            }
        }
        controller.reset();
        AppDelegate::Window.reset();
        DesktopFixture::TearDown();
    }

    void ShowScannerOnly(const std::string& picture) {
        backend->Provide<Platform::CameraService>(
            std::make_shared<Platform::Desktop::GstCameraService>(std::vector<std::string>{picture}));
        AppDelegate::Window = std::make_shared<Platform::Window>(Rect{0, 0, 375, 667});
        controller = std::make_shared<ScannerOnlyController>();
        AppDelegate::Window->SetRootViewController(controller);
        AppDelegate::Window->MakeKeyAndVisible();
    }

    // A page in the window under the scanners that counts the Escape keys without a modifier it receives.
    std::shared_ptr<Platform::WebView> ShowPageCountingEscapes() {
        auto page = std::make_shared<Platform::WebView>(controller->GetView()->Bounds(),
                                                        std::make_shared<Platform::WebViewConfiguration>());
        controller->GetView()->AddSubview(page);
        page->LoadData(
            "<html><body><script>window.escapes = 0; addEventListener('keydown', (e) => { if (e.key === "
            "'Escape' && !e.ctrlKey && !e.shiftKey) { ++window.escapes; } });</script></body></html>",
            "text/html", "UTF-8", "http://127.0.0.1/");
        EXPECT_TRUE(RunUntil([&] { return page->Url() && !page->IsLoading(); })) << "the page did not load";
        return page;
    }
    int PlainEscapesOf(Platform::WebView& page) {
        const auto task = page.EvaluateJavaScript("String(window.escapes)");
        EXPECT_TRUE(RunUntil([&] { return task.IsCompleted(); })) << "the page did not answer";
        return task.IsCompleted() ? std::stoi(task.Result().text.value_or("-1")) : -1;
    }

    std::shared_ptr<ScannerOnlyController> controller;
};

// Inside the window: a block on the left is dark, one on the right is light.
const Rect kLeft{20, 150, 140, 150};
const Rect kLowerLeft{20, 400, 140, 150};
const Rect kRight{215, 150, 140, 150};
constexpr int kArea = 140 * 150;

TEST_F(ScanPreviewE2ETest, CameraPictureFillsTheScannerUnderItsOverlay) {
    const auto picture = WriteHalvesPicture((root / "halves.png").string());
    ASSERT_FALSE(picture.empty());
    ShowScannerOnly(picture);
    const auto empty = (root / "before.png").string();
    RunUntil([] { return false; }, 1);
    ASSERT_TRUE(backend->SaveWindowPng(empty));

    controller->StartCameraScanner();
    ASSERT_TRUE(RunUntil([&] { return controller->PreviewLayer->LatestFrame() != nullptr; }));
    RunUntil([] { return false; }, 1);
    const auto shown = (root / "scanning.png").string();
    ASSERT_TRUE(backend->SaveWindowPng(shown));

    // The picture is scaled to cover the window: its dark half on the left, its light half on the right.
    EXPECT_LT(E2E::DarkPixels(empty, kLeft), kArea / 10) << "the window was dark before the scanner opened";
    EXPECT_GT(E2E::DarkPixels(shown, kLeft), kArea * 9 / 10) << "the camera picture is not drawn";
    EXPECT_GT(E2E::DarkPixels(shown, kLowerLeft), kArea * 9 / 10) << "the picture does not fill the scanner";
    EXPECT_LT(E2E::DarkPixels(shown, kRight), kArea / 10)
        << "the picture is not placed as the camera sees it";
    // The title strip, the bar and the close button are laid out and stay on top of the dark half.
    const auto& overlay = *controller->CameraOverlay;
    const Rect title = overlay.TitleLabel->Frame();
    const Rect bar = overlay.Bar->Frame();
    const Rect close = overlay.CloseButton->Frame();
    EXPECT_EQ(title, (Rect{0, 0, 375, 90})) << "the overlay was not laid out";
    EXPECT_EQ(close, (Rect{15, 587, 100, 40}));
    const Rect titleCorner{2, 2, 20, 80};
    const Rect barLeft{20, bar.y, 140, bar.height};
    const Rect closeEdge{close.x + 2, close.y + 4, 8, close.height - 8};
    EXPECT_EQ(E2E::DarkPixels(shown, titleCorner), 0) << "the picture covers the title strip";
    EXPECT_EQ(E2E::DarkPixels(shown, barLeft), 0) << "the picture covers the bar";
    EXPECT_EQ(E2E::DarkPixels(shown, closeEdge), 0) << "the picture covers the close button";
}

TEST_F(ScanPreviewE2ETest, KitPickerShowsTheCameraPictureUnderItsOverlay) {
    const auto picture = WriteHalvesPicture((root / "halves.png").string());
    ASSERT_FALSE(picture.empty());
    ShowScannerOnly(picture);
    controller->CreateScanOverlay();
    TessrinWkController::ScanKind = Tessrin::IOS::Texts::ScanKindText1;
    controller->StartKitPicker();
    const auto picker = controller->BarcodePicker;
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(RunUntil([&] { return picker->Preview()->LatestFrame() != nullptr; }));
    RunUntil([] { return false; }, 1);
    const auto shown = (root / "picker.png").string();
    ASSERT_TRUE(backend->SaveWindowPng(shown));

    EXPECT_GT(E2E::DarkPixels(shown, kLeft), kArea * 9 / 10) << "the camera picture is not drawn";
    EXPECT_GT(E2E::DarkPixels(shown, kLowerLeft), kArea * 9 / 10) << "the picture does not fill the picker";
    EXPECT_LT(E2E::DarkPixels(shown, kRight), kArea / 10)
        << "the picture is not placed as the camera sees it";
    const Rect close = controller->ScanCloseButton->Frame();
    const Rect closeEdge{close.x + 2, close.y + 4, 8, close.height - 8};
    EXPECT_EQ(E2E::DarkPixels(shown, closeEdge), 0) << "the picture covers the close button";
}

// Escape closes either scanner as its Close button does (Escape with a modifier is another key); with no
// scanner up it is the page's key.
TEST_F(ScanPreviewE2ETest, EscapeClosesTheScannerAsItsCloseButtonDoes) {
    const auto picture = WriteHalvesPicture((root / "halves.png").string());
    ASSERT_FALSE(picture.empty());
    ShowScannerOnly(picture);
    const auto page = ShowPageCountingEscapes();
    controller->CreateScanOverlay();
    RunUntil([] { return false; }, 1);

    controller->StartCameraScanner();
    ASSERT_TRUE(RunUntil([&] { return controller->PreviewLayer->LatestFrame() != nullptr; }));
    const E2E::KeyReleases releases(E2E::AppWindowWidget());
    for (const KeySym modifier : {XK_Control_L, XK_Shift_L}) {
        const int before = releases.Counted();
        E2E::PressKey(E2E::AppWindowWidget(), XK_Escape, {modifier});
        ASSERT_TRUE(RunUntil([&] { return releases.Counted() == before + 2; })) << "the keys did not arrive";
        RunUntil([] { return false; }, 1);
        EXPECT_NE(controller->CameraOverlay->Superview(), nullptr)
            << "Escape with a modifier closed the scanner";
    }
    E2E::PressKey(E2E::AppWindowWidget(), XK_Escape);
    EXPECT_TRUE(RunUntil([&] { return controller->CameraOverlay->Superview() == nullptr; }, 5))
        << "Escape left the camera scanner open";
    EXPECT_FALSE(controller->CaptureSession->IsRunning());

    TessrinWkController::ScanKind = Tessrin::IOS::Texts::ScanKindText1;
    controller->StartKitPicker();
    ASSERT_TRUE(RunUntil([&] { return controller->PresentedViewController() != nullptr; }));
    E2E::PressKey(E2E::AppWindowWidget(), XK_Escape);
    EXPECT_TRUE(RunUntil([&] { return controller->PresentedViewController() == nullptr; }, 5))
        << "Escape left the kit picker open";
    EXPECT_EQ(controller->BarcodePicker, nullptr);

    // Nothing of the scanners is left that the key could press (the picker's views leave after it is
    // dismissed): it is the page's.
    ASSERT_TRUE(RunUntil([] { return Platform::Button::ForEscape(*AppDelegate::Window) == nullptr; }))
        << "a scanner's close button is still up";
    int closes = 0;
    controller->ScanCloseButton->TouchUpInside.Add([&closes] { ++closes; });
    gtk_widget_grab_focus(static_cast<GtkWidget*>(page->Impl().NativeWidget()));
    E2E::PressKey(E2E::AppWindowWidget(), XK_Escape);
    EXPECT_TRUE(RunUntil([&] { return PlainEscapesOf(*page) > 0; })) << "the page did not receive Escape";
    EXPECT_EQ(PlainEscapesOf(*page), 1) << "a key that closed a scanner reached the page";
    EXPECT_EQ(closes, 0);
}

// An open alert holds the keys sent to the window under it: Escape there leaves the scanner open.
TEST_F(ScanPreviewE2ETest, EscapeForTheWindowUnderAnOpenAlertLeavesTheScannerOpen) {
    const auto picture = WriteHalvesPicture((root / "halves.png").string());
    ASSERT_FALSE(picture.empty());
    ShowScannerOnly(picture);
    controller->CreateScanOverlay();
    controller->StartCameraScanner();
    ASSERT_TRUE(RunUntil([&] { return controller->PreviewLayer->LatestFrame() != nullptr; }));
    const auto alert = std::make_shared<Platform::AlertView>("Scanner", "An alert over it", "OK",
                                                             std::vector<std::string>{});
    alert->Show();
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (dialog = E2E::MappedDialog()) != nullptr; })) << "no dialog came up";

    E2E::PressKey(E2E::AppWindowWidget(), XK_Escape);
    // A key for the dialog after it: once it has arrived, so has the window's Escape.
    const E2E::KeyReleases releases(dialog);
    E2E::PressKey(dialog, XK_Shift_L);
    ASSERT_TRUE(RunUntil([&] { return releases.Counted() > 0; })) << "the key did not reach the dialog";
    RunUntil([] { return false; }, 1);
    EXPECT_NE(controller->CameraOverlay->Superview(), nullptr) << "Escape under the alert closed the scanner";
    EXPECT_TRUE(alert->IsVisible());
}

}  // namespace
