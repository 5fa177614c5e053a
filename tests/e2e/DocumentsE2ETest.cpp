// The document viewer and the secondary browser on the desktop backend, in the one window, against
// the local portal: a PDF shows its text, and each browser mode opens, shows its page and closes.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "platform/web/WebsiteDataStore.h"
#include "resources/Texts.h"
#include "services/ConnectivityMonitor.h"
#include "shell/AppDelegate.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/e2e/WindowPicture.h"
#include "tools/local-portal/LocalPortal.h"
#include "tools/local-portal/PortalDocuments.h"
#include "web/ChildBrowser.h"
#include "web/DownloadHelper.h"
#include "web/MediaCredentialViewer.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Rect;
using Tessrin::Tools::LocalPortal;
using Tessrin::Tools::PortalTexts;
using Views::ChildBrowser;
using Views::MediaCredentialViewer;

using E2E::DarkPixels;

class DocumentsE2ETest : public E2E::DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        window = std::make_shared<Platform::Window>(Rect{0, 0, 375, 667});
        container = std::make_shared<Platform::ViewController>();
        navigation = std::make_shared<Platform::NavigationController>(container);
        navigation->SetNavigationBarHidden(true, false);
        window->SetRootViewController(navigation);
        window->MakeKeyAndVisible();
        AppDelegate::Window = window;
        ConnectivityMonitor::Instance().SetIsConnected(true);
        auto configuration = std::make_shared<Platform::WebViewConfiguration>();
        configuration->SetDataStore(Platform::WebsiteDataStore::Default());
        mainWebView = std::make_shared<Platform::WebView>(window->Bounds(), configuration);
        container->GetView()->AddSubview(mainWebView);
        navigation->RunLayoutPass();
    }

    void TearDown() override {
        if (portal) {
            portal->Stop();
            portalThread.join();
        }
        Platform::Application::Shared().SetKeyWindow(nullptr);
        AppDelegate::Window.reset();
        DesktopFixture::TearDown();
    }

    void StartPortal() {
        portal = std::make_unique<LocalPortal>(PortalTexts::FromBuild(), Texts::BaseUrlEnvironment0, 0, 5);
        ASSERT_TRUE(portal->Bind());
        Texts::ApplyOverrides(portal->TextOverridesForPort());
        AppDelegate::BaseUrl = portal->BaseUrl();
        portalThread = std::thread([this] { portal->Run(); });
    }

    std::string Picture(const std::string& name) {
        RunUntil([] { return false; }, 1);
        const auto path = (root / name).string();
        EXPECT_TRUE(backend->SaveWindowPng(path));
        return path;
    }

    std::shared_ptr<Platform::Window> window;
    std::shared_ptr<Platform::ViewController> container;
    std::shared_ptr<Platform::NavigationController> navigation;
    std::shared_ptr<Platform::WebView> mainWebView;
    std::unique_ptr<LocalPortal> portal;
    std::thread portalThread;
};

TEST_F(DocumentsE2ETest, PdfOpensInTheViewerAndItsTextIsDrawn) {
    const auto pdf = root / "data" / "statement.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    // Rows of dense glyphs: enough dark pixels whichever fonts the machine maps the document's font to.
    std::vector<std::string> lines{"TESSRIN STATEMENT"};
    lines.insert(lines.end(), 12, std::string(25, '#'));
    std::ofstream(pdf, std::ios::binary) << Tessrin::Tools::PortalDocuments::Pdf(lines);
    const Rect page{20, 120, 335, 400};
    const int before = DarkPixels(Picture("before.png"), page);

    auto viewer = std::make_shared<MediaCredentialViewer>();
    viewer->MainWebView = mainWebView;
    viewer->IsLocalFile = true;
    viewer->Source = pdf.string();
    navigation->PushViewController(viewer, false);
    ASSERT_TRUE(
        RunUntil([&] { return viewer->WebView && viewer->WebView->Url() && !viewer->WebView->IsLoading(); }));
    // The engine's PDF viewer draws after the load has finished.
    RunUntil([] { return false; }, 3);

    EXPECT_FALSE(navigation->NavigationBarHidden());
    EXPECT_GT(DarkPixels(Picture("viewer.png"), page), before + 200) << "the document's text is not drawn";
    navigation->PopViewController(false);
}

TEST_F(DocumentsE2ETest, OfficeDocumentTheEngineCannotShowSaysSoAndKeepsTheShareAction) {
    const auto sheet = root / "data" / "sheet.xlsx";
    std::filesystem::create_directories(sheet.parent_path());
    std::ofstream(sheet, std::ios::binary) << Tessrin::Tools::PortalDocuments::ForExtension(".xlsx", "sheet");

    auto viewer = std::make_shared<MediaCredentialViewer>();
    viewer->MainWebView = mainWebView;
    viewer->IsLocalFile = true;
    viewer->Source = sheet.string();
    navigation->PushViewController(viewer, false);
    // The refused file gives way to the note, loaded without an address of its own.
    ASSERT_TRUE(RunUntil([&] {
        return viewer->WebView && !viewer->WebView->IsLoading() &&
               viewer->WebView->Url().value_or("").starts_with("about:");
    })) << "the refused document was not replaced";
    EXPECT_EQ(
        Await(viewer->WebView->EvaluateJavaScript("document.getElementById('not-shown') !== null")).text,
        "true")
        << "the viewer does not say the document cannot be shown";
    EXPECT_NE(viewer->GetNavigationItem().RightBarButtonItem, nullptr);
    navigation->PopViewController(false);
}

TEST_F(DocumentsE2ETest, EachSecondaryBrowserModeShowsItsPageAndClosesBackToThePortal) {
    StartPortal();
    const struct {
        int mode;
        std::string start;
        std::string shownAt;
    } cases[] = {
        {ChildBrowser::kPlainMode, "news", "news"},
        {ChildBrowser::kRedirectMode, "sso/start?next=1", "redirect-done"},
        {ChildBrowser::kDocumentMode, "documents/list", "documents/list"},
        {ChildBrowser::kHandOverMode, "", "handover?value=e2e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        auto browser = std::make_shared<ChildBrowser>(mainWebView, c.mode, nullptr);
        // The hand-over browser starts on the base URL itself, as the main view's delegate opens it.
        browser->StartUrl = AppDelegate::BaseUrl + (c.start.empty() ? "" : "/portal/" + c.start);
        browser->PageValue = "e2e";
        browser->HeaderHeight = 44;
        browser->PresentFrom(*navigation, [] {});
        ASSERT_TRUE(RunUntil([&] { return browser->WebView && browser->WebView->Alpha() == 1; }));
        EXPECT_NE(browser->WebView->Url().value_or("").find(c.shownAt), std::string::npos)
            << browser->WebView->Url().value_or("");
        EXPECT_EQ(browser->WebView->Configuration(), mainWebView->Configuration());
        browser->CloseButton->Tap();
        RunUntil([&] { return navigation->PresentedViewController() == nullptr; }, 5);
        EXPECT_EQ(navigation->PresentedViewController(), nullptr);
    }
}

// The app going (its window closed) while a document still comes in: the backend's end cancels the
// transfer instead of waiting for it, and its temporary file goes with it.
class DocumentTransferE2ETest : public E2E::DesktopFixture {};

TEST_F(DocumentTransferE2ETest, TheBackendGoingDuringATransferEndsItAndLeavesNoTemporaryFile) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<bool> servedWhole{false};
    E2E::LoopbackServer server;
    // The first part, then nothing for far longer than an end may take, then the rest.
    server.Routes().Get("/portal/files/slow.pdf", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            2 * 65536, "application/pdf", [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    std::unique_lock lock(mutex);
                    released.wait_for(lock, E2E::Patience::Of(60), [&] { return release; });
                }
                const std::string part(65536, 'd');
                const bool written = sink.write(part.data(), part.size());
                servedWhole = written && offset > 0;
                return written;
            });
    });
    server.Start();
    const std::filesystem::path folder = root / "documents";
    std::filesystem::create_directories(folder);
    const auto temporaryFiles = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".download-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    };

    const auto transfer =
        DownloadHelper::DownloadAsync(server.Url("/portal/files/slow.pdf"), "slow.pdf",
                                      std::make_shared<DownloadProgressReceiver>(), folder.string(), "");
    ASSERT_TRUE(RunUntil([&] {
        const auto files = temporaryFiles();
        return files.size() == 1 && std::filesystem::file_size(files[0]) > 0;
    })) << "the transfer did not start";

    // The user closes the window: the application terminates and its loop ends, then the backend goes,
    // as when the program returns.
    GList* windows = gtk_window_list_toplevels();
    ASSERT_NE(windows, nullptr);
    for (GList* window = windows; window != nullptr; window = window->next) {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        gboolean handled = FALSE;
        g_signal_emit_by_name(window->data, "delete-event", event, &handled);
        gdk_event_free(event);
    }
    g_list_free(windows);
    backend.reset();
    const bool whole = servedWhole;
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();

    EXPECT_FALSE(whole) << "the end waited for the transfer";
    EXPECT_TRUE(temporaryFiles().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "slow.pdf"));
}

}  // namespace
