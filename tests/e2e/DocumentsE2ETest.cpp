// The document viewer and the secondary browser on the desktop backend, in the one window, against
// the local portal: a PDF shows its text, each browser mode opens, shows its page and closes, and a
// browser's loading overlay goes when its slow page's load ends, however it ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
#include "tests/e2e/LoopbackSocket.h"
#include "tests/e2e/WindowPicture.h"
#include "tools/local-portal/LocalPortal.h"
#include "tools/local-portal/PortalDocuments.h"
#include "web/ActivityIndicator.h"
#include "web/ChildBrowser.h"
#include "web/DownloadHelper.h"
#include "web/MediaCredentialViewer.h"
// Last: Xlib's macros (None, Status, Bool) would clash with the names above.
#include "tests/e2e/KeyboardInput.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Rect;
using Tessrin::Tools::LocalPortal;
using Tessrin::Tools::PortalTexts;
using Views::ChildBrowser;
using Views::MediaCredentialViewer;

using Controls::ActivityIndicator;
using E2E::DarkPixels;

constexpr const char* kWhitePage = "<html><body style=\"margin:0;background:#fff\"></body></html>";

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

// Escape leaves the document viewer and closes the secondary browser as their own buttons do, one screen
// at a time; with a modifier it is another key, and with neither on screen it presses nothing.
TEST_F(DocumentsE2ETest, EscapeLeavesTheViewerAndClosesTheSecondaryBrowserAsTheirButtonsDo) {
    StartPortal();
    const auto pdf = root / "data" / "statement.pdf";
    std::filesystem::create_directories(pdf.parent_path());
    std::ofstream(pdf, std::ios::binary) << Tessrin::Tools::PortalDocuments::Pdf({"TESSRIN STATEMENT"});
    const auto openViewer = [&](Platform::NavigationController& over) {
        auto viewer = std::make_shared<MediaCredentialViewer>();
        viewer->MainWebView = mainWebView;
        viewer->IsLocalFile = true;
        viewer->Source = pdf.string();
        over.PushViewController(viewer, false);
        return RunUntil(
            [&] { return viewer->WebView && viewer->WebView->Url() && !viewer->WebView->IsLoading(); });
    };
    const auto escape = [] { E2E::PressKey(E2E::AppWindowWidget(), XK_Escape); };

    auto browser = std::make_shared<ChildBrowser>(mainWebView, ChildBrowser::kDocumentMode, nullptr);
    browser->StartUrl = AppDelegate::BaseUrl + "/portal/documents/list";
    browser->HeaderHeight = 44;
    browser->PresentFrom(*navigation, [] {});
    ASSERT_TRUE(RunUntil([&] { return browser->WebView && browser->WebView->Alpha() == 1; }));
    auto* inner = browser->GetNavigationController();
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(openViewer(*inner)) << "the viewer did not open over the browser";

    for (const KeySym modifier : {XK_Control_L, XK_Shift_L, XK_Alt_L}) {
        E2E::PressKey(E2E::AppWindowWidget(), XK_Escape, {modifier});
    }
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(inner->ViewControllers().size(), 2U) << "Escape with a modifier left the viewer";

    escape();
    EXPECT_TRUE(RunUntil([&] { return inner->ViewControllers().size() == 1; }, 5))
        << "Escape left the viewer open";
    EXPECT_NE(navigation->PresentedViewController(), nullptr)
        << "Escape closed the browser under the viewer too";
    escape();
    EXPECT_TRUE(RunUntil([&] { return navigation->PresentedViewController() == nullptr; }, 5))
        << "Escape left the browser open";

    // The viewer over the portal itself.
    navigation->SetNavigationBarHidden(false, false);
    ASSERT_TRUE(openViewer(*navigation)) << "the viewer did not open over the portal";
    escape();
    EXPECT_TRUE(RunUntil([&] { return navigation->ViewControllers().size() == 1; }, 5))
        << "Escape left the viewer open";

    // Nothing is left that the key could press: it goes on to the page.
    int presses = 0;
    navigation->BackButton()->TouchUpInside.Add([&presses] { ++presses; });
    browser->CloseButton->TouchUpInside.Add([&presses] { ++presses; });
    escape();
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(presses, 0);
}

// A page held back until the test lets it go: then it comes, or its connection breaks before any answer
// (a plain socket: a page server would answer something). One request at a time.
class SlowPage {
public:
    enum class End { Waiting, Come, Break };

    SlowPage() {
        thread_ = std::thread([this] { Serve(); });
    }
    ~SlowPage() {
        Let(End::Come);
        listener_.Shutdown();
        thread_.join();
    }

    std::string Url(const std::string& pathAndQuery) const {
        return "http://127.0.0.1:" + std::to_string(listener_.Port()) + pathAndQuery;
    }
    bool Asked() {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    void Let(End end) {
        const std::lock_guard lock(mutex_);
        if (end_ == End::Waiting) {
            end_ = end;
        }
        changed_.notify_all();
    }

private:
    void Serve() {
        for (int connection; (connection = listener_.Accept()) >= 0;) {
            char request[4096];
            [[maybe_unused]] const auto read = ::recv(connection, request, sizeof(request), 0);
            std::unique_lock lock(mutex_);
            asked_ = true;
            changed_.wait(lock, [this] { return end_ != End::Waiting; });
            if (end_ == End::Come) {
                const std::string body = kWhitePage;
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                           body;
                [[maybe_unused]] const auto sent =
                    ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ::close(connection);
        }
    }

    E2E::LoopbackSocket listener_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    End end_ = End::Waiting;
};

// The secondary browser over the portal with a page that is slow to come: the loading overlay it puts over
// the window goes however the browser's load ends (closed with "Back to the portal", finished, failed), and
// the portal under it is not left dimmed.
class SecondaryBrowserEndsE2ETest : public DocumentsE2ETest {
protected:
    void SetUp() override {
        DocumentsE2ETest::SetUp();
        if (IsSkipped()) {
            return;
        }
        server.Routes().Get("/portal/start", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(kWhitePage, "text/html");
        });
        server.Start();
        mainWebView->LoadRequest({.url = server.Url("/portal/start")});
        ASSERT_TRUE(RunUntil([&] { return mainWebView->Url() && !mainWebView->IsLoading(); }));
    }

    void TearDown() override {
        slow.reset();
        server.Stop();
        DocumentsE2ETest::TearDown();
    }

    // A plain-mode browser on the slow page, loading, under the overlay.
    std::shared_ptr<ChildBrowser> OpenWhileItsPageIsSlow() {
        slow = std::make_unique<SlowPage>();
        auto browser = std::make_shared<ChildBrowser>(mainWebView, ChildBrowser::kPlainMode, nullptr);
        browser->StartUrl = slow->Url("/portal/news?m=/portal/browse/&x=documents/view");
        browser->HeaderHeight = 44;
        browser->PresentFrom(*navigation, [] {});
        EXPECT_TRUE(RunUntil([&] { return slow->Asked() && ActivityIndicator::Current != nullptr; }))
            << "the page was not asked for under the overlay";
        return browser;
    }

    // Once the overlay's fade is over: the share of the window's middle (around the spinner) that is
    // dimmed grey instead of the pages' white.
    double DimmedShare() {
        RunUntil([] { return ActivityIndicator::Fading == nullptr; }, 3);
        const auto picture = Picture("window.png");
        const Rect middle{20, 200, 335, 100};
        const int dimmed =
            E2E::CountPixels(picture, middle, [](E2E::Rgb p) { return p.red + p.green + p.blue < 600; });
        return static_cast<double>(dimmed) / (middle.width * middle.height);
    }

    E2E::LoopbackServer server;
    std::unique_ptr<SlowPage> slow;
};

TEST_F(SecondaryBrowserEndsE2ETest, BackToThePortalWhileThePageLoadsTakesTheOverlayAway) {
    const auto browser = OpenWhileItsPageIsSlow();
    ASSERT_GT(DimmedShare(), 0.9) << "the overlay is not drawn over the window";

    browser->CloseButton->Tap();
    ASSERT_TRUE(RunUntil([&] { return navigation->PresentedViewController() == nullptr; }));
    EXPECT_EQ(ActivityIndicator::Current, nullptr) << "the overlay stayed after the browser closed";
    EXPECT_LT(DimmedShare(), 0.01) << "the portal's page is left dimmed";

    // The page that comes after all changes nothing.
    slow->Let(SlowPage::End::Come);
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(ActivityIndicator::Current, nullptr);
}

// The load's own end gives the overlay back, no close needed: the finished page's hide, or the failure's
// release (before the commit); a page that broke leaves the browser up, unseen, to be closed.
TEST_F(SecondaryBrowserEndsE2ETest, APageThatComesOrBreaksTakesTheOverlayAwayAndTheBrowserStays) {
    for (const auto end : {SlowPage::End::Come, SlowPage::End::Break}) {
        SCOPED_TRACE(end == SlowPage::End::Come ? "comes" : "breaks");
        const auto browser = OpenWhileItsPageIsSlow();
        slow->Let(end);
        ASSERT_TRUE(RunUntil([&] { return !browser->WebView->IsLoading(); }));
        EXPECT_TRUE(RunUntil([] { return ActivityIndicator::Current == nullptr; }, 5))
            << "the overlay stayed after the load ended";
        EXPECT_EQ(browser->WebView->Alpha(), end == SlowPage::End::Come ? 1 : 0);
        EXPECT_EQ(navigation->PresentedViewController().get(), browser.get());
        browser->CloseButton->Tap();
        RunUntil([&] { return navigation->PresentedViewController() == nullptr; });
    }
}

// The portal's own load still under way keeps its overlay when the browser over it closes.
TEST_F(SecondaryBrowserEndsE2ETest, TheOverlayOfThePortalsOwnLoadStaysWhenTheBrowserCloses) {
    ActivityIndicator::Show();
    const auto browser = OpenWhileItsPageIsSlow();
    browser->CloseButton->Tap();
    ASSERT_TRUE(RunUntil([&] { return navigation->PresentedViewController() == nullptr; }));
    EXPECT_EQ(ActivityIndicator::ShowCount, 1);
    ActivityIndicator::Hide(false);
    EXPECT_LT(DimmedShare(), 0.01);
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
