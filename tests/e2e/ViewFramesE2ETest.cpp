// Views keep their frames in the desktop window: a label's or button's text draws inside its frame and
// never resizes the window, and each screen's views end where the window does. Each case is checked on a
// window picture, at the window sizes where it went wrong.
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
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

namespace {

using namespace Tessrin::IOS;
using E2E::CountPixels;
using E2E::Rgb;
using Platform::Rect;

bool Near(Rgb p, Platform::Color colour) {
    const auto channel = [](int value, double component) {
        return std::abs(value - static_cast<int>(component * 255 + 0.5)) <= 40;
    };
    return channel(p.red, colour.red) && channel(p.green, colour.green) && channel(p.blue, colour.blue);
}

class ViewFramesE2ETest : public E2E::DesktopFixture {
protected:
    void Open(Rect frame) {
        window = std::make_shared<Platform::Window>(frame);
        container = std::make_shared<Platform::ViewController>();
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

}  // namespace
