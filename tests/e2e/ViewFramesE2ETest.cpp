// Views keep their frames in the desktop window: a label's or button's text draws inside its frame and
// never resizes the window, and each screen's views end where the window does. Each case is checked on a
// window picture, at the window sizes where it went wrong.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/desktop/GtkAlertPresenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "platform/web/WebsiteDataStore.h"
#include "resources/Texts.h"
#include "scanning/BCCameraLayer.h"
#include "services/AppSettings.h"
#include "services/ConnectivityMonitor.h"
#include "services/LabelSettings.h"
#include "shell/AppDelegate.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/e2e/WindowPicture.h"
#include "web/ChildBrowser.h"
#include "web/ContainerColors.h"
#include "web/DocumentDownloadFlow.h"
#include "web/MediaCredentialViewer.h"

// Last: it brings Xlib's macros.
#include "tests/e2e/KeyboardInput.h"

namespace {

using namespace Tessrin::IOS;
using E2E::AppWindowWidget;
using E2E::CountPixels;
using E2E::Rgb;
using Platform::Rect;

bool Near(Rgb p, Platform::Color colour) {
    const auto channel = [](int value, double component) {
        return std::abs(value - static_cast<int>(component * 255 + 0.5)) <= 40;
    };
    return channel(p.red, colour.red) && channel(p.green, colour.green) && channel(p.blue, colour.blue);
}

// Records the sizes the screen is about to take.
class SizeWatcher : public Platform::ViewController {
public:
    void ViewWillTransitionToSize(Platform::Size size) override {
        ViewController::ViewWillTransitionToSize(size);
        sizes.push_back(size);
    }
    std::vector<Platform::Size> sizes;
};

class ViewFramesE2ETest : public E2E::DesktopFixture {
protected:
    void Open(Rect frame, std::shared_ptr<Platform::ViewController> root = nullptr) {
        window = std::make_shared<Platform::Window>(frame);
        container = root ? std::move(root) : std::make_shared<Platform::ViewController>();
        navigation = std::make_shared<Platform::NavigationController>(container);
        navigation->SetNavigationBarHidden(true, false);
        window->SetRootViewController(navigation);
        window->MakeKeyAndVisible();
        AppDelegate::Window = window;
        navigation->RunLayoutPass();
    }

    void TearDown() override {
        Platform::Application::Shared().SetKeyWindow(nullptr);
        AppDelegate::Window.reset();
        DesktopFixture::TearDown();
    }

    std::string Picture(const std::string& name) {
        RunUntil([] { return false; }, 1);
        const auto path = (root / name).string();
        EXPECT_TRUE(backend->SaveWindowPng(path));
        // For a look at what the test saw: TESSRIN_E2E_PICTURES names a folder to keep the pictures in.
        if (const char* keep = std::getenv("TESSRIN_E2E_PICTURES"); keep != nullptr && *keep != '\0') {
            std::error_code ignored;
            std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        return path;
    }

    // Resizes the GTK window as its user or the window manager does, and waits for the views to follow.
    void ResizeWindow(Platform::Size size) {
        GtkWidget* toplevel = AppWindowWidget();
        ASSERT_NE(toplevel, nullptr);
        gtk_window_resize(GTK_WINDOW(toplevel), static_cast<int>(size.width), static_cast<int>(size.height));
        ASSERT_TRUE(RunUntil([&] { return window->Frame().GetSize() == size; }))
            << "the window did not take " << size.width << "x" << size.height;
    }

    std::shared_ptr<Platform::WebView> MainWebView() {
        auto configuration = std::make_shared<Platform::WebViewConfiguration>();
        configuration->SetDataStore(Platform::WebsiteDataStore::Default());
        auto webView = std::make_shared<Platform::WebView>(window->Bounds(), configuration);
        container->GetView()->AddSubview(webView);
        return webView;
    }

    std::shared_ptr<Platform::Window> window;
    std::shared_ptr<Platform::ViewController> container;
    std::shared_ptr<Platform::NavigationController> navigation;
};

// The launch overlay's status label with the slow-load text, as the load timer shows it after 60 s.
TEST_F(ViewFramesE2ETest, SlowLoadTextShowsInsideTheStatusLabelAndTheWindowKeepsItsSize) {
    Open({0, 0, 375, 667});
    auto overlay = std::make_shared<Platform::ImageView>(Rect{0, 0, 375, 667});
    overlay->SetBackgroundColor(Views::ContainerColors::LaunchOverlay());
    const Rect lowestFifth{0, 667.0 / 5 * 4, 375, 667.0 / 5};
    auto status = std::make_shared<Platform::Label>(lowestFifth);
    status->SetTextColor(Views::ContainerColors::Background());
    status->SetFont({PushRegistrationManager::GetScanOverlayFontName(), 25});
    status->SetAlignment(Platform::TextAlignment::Center);
    ApplyLabelSettings(*status);
    overlay->AddSubview(status);
    window->AddSubview(overlay);
    Picture("before.png");

    status->SetText(Texts::SlowLoadMessage + " " + Texts::SlowLoadMessage + " " + Texts::SlowLoadMessage);
    const auto picture = Picture("slow-load.png");
    EXPECT_EQ(E2E::PictureSize(picture), (Platform::Size{375, 667})) << "the text resized the window";
    const auto light = [](Rgb p) { return p.red + p.green + p.blue > 600; };
    EXPECT_GT(CountPixels(picture, lowestFifth, light), 300) << "the text is not drawn";
    EXPECT_EQ(CountPixels(picture, {0, 0, 375, lowestFifth.y}, light), 0) << "the text runs above its label";
}

// The camera scanner's overlay on a large window, where the title font (scaled by the width) is nearly as
// tall as the buttons (scaled by the height).
TEST_F(ViewFramesE2ETest, ScannerButtonTitlesStayInsideTheirBoxesOnALargeWindow) {
    Open({0, 0, 1280, 900});
    auto overlay = std::make_shared<BCCameraLayer>();
    overlay->SetFrame(window->Bounds());
    overlay->SetBackgroundColor(Platform::Color::Black());
    window->AddSubview(overlay);
    overlay->LayoutIfNeeded();
    const auto picture = Picture("scanner.png");
    EXPECT_EQ(E2E::PictureSize(picture), (Platform::Size{1280, 900}));

    const auto red = [](Rgb p) { return Near(p, AppSettings::RedColor); };
    for (const auto& button : {overlay->CloseButton, overlay->TorchButton}) {
        SCOPED_TRACE(button->Title());
        const Rect box = button->Frame();
        EXPECT_GT(CountPixels(picture, box, red), 50) << "no title in the box";
        EXPECT_EQ(CountPixels(picture, {box.x, box.y + box.height, box.width, 40}, red), 0)
            << "the title runs past the box's bottom edge";
        EXPECT_EQ(CountPixels(picture, {box.x, box.y - 40, box.width, 40}, red), 0)
            << "the title runs past the box's top edge";
    }
}

// The secondary browser's header: its title starts right after the logo, where the layout puts it (on a
// wide window the layout's scale puts it further in: 20 / 375 of the width, then the logo).
TEST_F(ViewFramesE2ETest, SecondaryBrowserTitleStartsBesideTheLogo) {
    for (const auto& size : {Platform::Size{375, 667}, Platform::Size{1280, 900}}) {
        SCOPED_TRACE(size.width);
        Open({0, 0, size.width, size.height});
        ConnectivityMonitor::Instance().SetIsConnected(true);
        auto browser =
            std::make_shared<Views::ChildBrowser>(MainWebView(), Views::ChildBrowser::kPlainMode, nullptr);
        browser->StartUrl = "about:blank";
        browser->HeaderHeight = 44;
        browser->PresentFrom(*navigation, [] {});
        RunUntil([&] { return browser->TitleLabel != nullptr; });
        browser->GetView()->LayoutIfNeeded();
        const auto picture = Picture("secondary-" + std::to_string(static_cast<int>(size.width)) + ".png");

        // Where the title label lies in the window: the close button's origin plus its own.
        const auto bar = browser->HeaderBar->Frame();
        const auto button = browser->CloseButton->Frame();
        const auto label = browser->TitleLabel->Frame();
        const Rect title{bar.x + button.x + label.x, bar.y + button.y + label.y, label.width, label.height};
        const auto blue = [](Rgb p) { return Near(p, DocumentDownloadFlow::ColorB()); };
        // The first tenth of the label's width holds the start of the text.
        EXPECT_GT(CountPixels(picture, {title.x, title.y, title.width / 10, title.height}, blue), 5)
            << "the title does not start at its label's left edge";
        EXPECT_EQ(CountPixels(picture, {0, bar.y, title.x, bar.height}, blue), 0) << "text left of the label";
        // The label reaches past the close button's right edge, and so does its text ("...portal").
        const double buttonRight = bar.x + button.x + button.width;
        if (buttonRight < title.x + title.width) {
            EXPECT_GT(
                CountPixels(picture,
                            {buttonRight, title.y, title.x + title.width - buttonRight, title.height}, blue),
                5)
                << "the title is cut at the close button's edge";
        }
        browser->CloseButton->Tap();
        RunUntil([&] { return navigation->PresentedViewController() == nullptr; }, 5);
        Platform::Application::Shared().SetKeyWindow(nullptr);
    }
}

// A document whose last line is at its very bottom: the viewer shows that line inside the window.
TEST_F(ViewFramesE2ETest, DocumentViewerShowsTheBottomOfTheDocument) {
    Open({0, 0, 375, 667});
    ConnectivityMonitor::Instance().SetIsConnected(true);
    auto viewer = std::make_shared<Views::MediaCredentialViewer>();
    viewer->MainWebView = MainWebView();
    viewer->IsLocalFile = false;
    // A page whose last 30 pixels are a black strip fixed to the bottom of its viewport.
    E2E::LoopbackServer server;
    server.Routes().Get("/document", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<html><body style=\"margin:0\"><div style=\"position:fixed;left:0;right:0;"
            "bottom:0;height:30px;background:#000\"></div></body></html>",
            "text/html");
    });
    server.Start();
    viewer->Source = server.Url("/document");
    navigation->PushViewController(viewer, false);
    ASSERT_TRUE(RunUntil([&] { return viewer->WebView && !viewer->WebView->IsLoading(); }));
    RunUntil([] { return false; }, 2);
    const auto picture = Picture("viewer.png");
    EXPECT_EQ(E2E::PictureSize(picture), (Platform::Size{375, 667}));
    // The document's black strip is the window's last rows.
    EXPECT_GT(E2E::DarkPixels(picture, {0, 667 - 20, 375, 20}), 375 * 15)
        << "the document's bottom is cut off";
    navigation->PopViewController(false);
}

// The offline page, with the portal not answering: it says it is trying, and keeps count.
TEST_F(ViewFramesE2ETest, OfflinePageShowsThatItKeepsTrying) {
    Open({0, 0, 375, 667});
    const auto webView = MainWebView();
    const std::string home = "http://127.0.0.1:" + std::to_string(E2E::FreePort()) + "/portal/";
    webView->LoadRequest({.url = "file://" + std::string(TESSRIN_RESOURCES_DIR) + "/" +
                                 Texts::OfflinePageFileName + "?home=" + home});
    const auto trying = [&] {
        return Await(
                   webView->EvaluateJavaScript("(document.getElementById('trying') || {}).textContent || ''"))
            .text.value_or("");
    };
    ASSERT_TRUE(RunUntil([&] { return trying().find("(tries so far: 2)") != std::string::npos; }, 20))
        << trying();
    const auto picture = Picture("offline.png");
    EXPECT_GT(E2E::DarkPixels(picture, {0, 0, 375, 667}), 500) << "the page is not drawn";
}

// The window resizes, and its views follow as on a phone whose screen changes size: the controllers hear
// of the size first, the subviews follow their autoresizing masks, presented screens keep covering it.
TEST_F(ViewFramesE2ETest, TheWindowResizesAndItsViewsFollowTheNewSize) {
    const auto watcher = std::make_shared<SizeWatcher>();
    Open({0, 0, 375, 667}, watcher);
    ASSERT_TRUE(gtk_window_get_resizable(GTK_WINDOW(AppWindowWidget())));
    using Platform::View;
    auto filling = std::make_shared<View>(Rect{0, 0, 375, 667});
    filling->SetAutoresizingMask(View::kAutoresizeWidth | View::kAutoresizeHeight);
    filling->SetBackgroundColor(Platform::Color::Black());
    auto corner = std::make_shared<View>(Rect{375 - 50, 667 - 30, 40, 20});
    corner->SetAutoresizingMask(View::kAutoresizeLeftMargin | View::kAutoresizeTopMargin);
    auto fixed = std::make_shared<View>(Rect{10, 10, 40, 20});
    watcher->GetView()->AddSubview(filling);
    watcher->GetView()->AddSubview(corner);
    watcher->GetView()->AddSubview(fixed);
    const auto presented = std::make_shared<Platform::ViewController>();
    watcher->PresentViewController(presented, false);

    for (const auto& size : {Platform::Size{1920, 1080}, Platform::Size{360, 640}}) {
        SCOPED_TRACE(size.width);
        ResizeWindow(size);
        const Rect whole{0, 0, size.width, size.height};
        ASSERT_FALSE(watcher->sizes.empty());
        EXPECT_EQ(watcher->sizes.back(), size);
        EXPECT_EQ(Platform::Screen::Main().Bounds(), whole);
        EXPECT_EQ(Platform::Application::Shared().StatusBarFrame().width, size.width);
        EXPECT_EQ(watcher->GetView()->Frame(), whole);
        EXPECT_EQ(filling->Frame(), whole);
        EXPECT_EQ(corner->Frame(), (Rect{size.width - 50, size.height - 30, 40, 20}));
        EXPECT_EQ(fixed->Frame(), (Rect{10, 10, 40, 20}));
        EXPECT_EQ(presented->GetView()->Frame(), whole);
        const auto picture = Picture("resized-" + std::to_string(static_cast<int>(size.width)) + ".png");
        EXPECT_EQ(E2E::PictureSize(picture), size);
        // The black view fills the window to its far corner.
        EXPECT_GT(E2E::DarkPixels(picture, {size.width - 20, size.height - 60, 10, 10}), 90);
    }
    watcher->DismissViewController(false);
}

// The scanner's overlay on windows resized to a small and a large size: every title draws whole inside
// its box (no glyph cut at the box's top or bottom edge, "Light" keeps its descender).
TEST_F(ViewFramesE2ETest, ScannerTitlesFitTheirBoxesAtSmallAndLargeWindowSizes) {
    Open({0, 0, 375, 667});
    const auto red = [](Rgb p) { return Near(p, AppSettings::RedColor); };
    for (const auto& size : {Platform::Size{360, 640}, Platform::Size{1920, 1080}}) {
        SCOPED_TRACE(size.width);
        ResizeWindow(size);
        auto overlay = std::make_shared<BCCameraLayer>();
        overlay->SetFrame(window->Bounds());
        overlay->SetBackgroundColor(Platform::Color::Black());
        window->AddSubview(overlay);
        overlay->LayoutIfNeeded();
        const auto picture = Picture("scanner-" + std::to_string(static_cast<int>(size.width)) + ".png");
        for (const std::shared_ptr<Platform::View>& box :
             {std::shared_ptr<Platform::View>(overlay->TitleLabel),
              std::shared_ptr<Platform::View>(overlay->CloseButton),
              std::shared_ptr<Platform::View>(overlay->TorchButton)}) {
            const Rect frame = box->Frame();
            SCOPED_TRACE(frame.y);
            EXPECT_GT(CountPixels(picture, frame, red), 30) << "no title in the box";
            EXPECT_EQ(CountPixels(picture, {frame.x, frame.y, frame.width, 1}, red), 0)
                << "the title is cut at the box's top edge";
            EXPECT_EQ(CountPixels(picture, {frame.x, frame.y + frame.height - 1, frame.width, 1}, red), 0)
                << "the title is cut at the box's bottom edge";
            EXPECT_EQ(CountPixels(picture, {frame.x, frame.y + frame.height, frame.width, 20}, red), 0)
                << "the title runs past the box's bottom edge";
        }
        overlay->RemoveFromSuperview();
    }
}

// An alert over a narrow window is no wider than the window: its text wraps instead.
TEST_F(ViewFramesE2ETest, AlertsAreNoWiderThanANarrowWindow) {
    Open({0, 0, 375, 667});
    ResizeWindow({360, 640});
    auto alert = std::make_shared<Platform::AlertView>(
        Texts::DownloadFailedTitle,
        "The document could not be downloaded from the portal because the connection ended before the "
        "whole file had arrived; please try again in a moment.",
        "Cancel", std::vector<std::string>{"Try again"});
    alert->Show();
    GtkWidget* dialog = nullptr;
    ASSERT_TRUE(RunUntil([&] {
        GList* windows = gtk_window_list_toplevels();
        for (GList* it = windows; it != nullptr; it = it->next) {
            if (GTK_IS_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
                dialog = GTK_WIDGET(it->data);
            }
        }
        g_list_free(windows);
        return dialog != nullptr;
    }));
    RunUntil([] { return false; }, 1);
    EXPECT_LE(gtk_widget_get_allocated_width(dialog), 360);
    ASSERT_TRUE(backend->Alerts().Answer(*alert, 0));
}

}  // namespace
