// The desktop backend's main loop, workers, window, alerts and services.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/MainLoop.h"
#include "platform/desktop/GtkAlertPresenter.h"
#include "platform/desktop/GtkViewRenderer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/ConnectivityService.h"
#include "platform/net/Reachability.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "platform/web/WebViewConfiguration.h"
#include "tests/e2e/DesktopFixture.h"

namespace {

using namespace Platform;
using namespace std::chrono_literals;

class DesktopBackendTest : public E2E::DesktopFixture {};

TEST_F(DesktopBackendTest, PostedWorkRunsInOrderOnTheMainThreadWhoeverPostsIt) {
    auto& loop = MainLoop::Current();
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    for (int i = 0; i < 5; ++i) {
        loop.Post([&order, &loop, &offMain, i] {
            offMain = offMain || !loop.IsMainThread();
            order.push_back(i);
        });
    }
    std::thread poster([&] { loop.Post([&order] { order.push_back(99); }); });
    poster.join();
    ASSERT_TRUE(RunUntil([&] { return order.size() == 6; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 99}));
    EXPECT_FALSE(offMain);
}

TEST_F(DesktopBackendTest, WorkRunningWhenTheBackendGoesStillFindsItsServices) {
    std::atomic<bool> started{false};
    std::atomic<bool> posted{false};
    RunOnWorker([&] {
        started = true;
        std::this_thread::sleep_for(200ms);
        try {
            MainLoop::Current().Post([] {});
            posted = true;
        } catch (...) {
        }
    });
    while (!started) {
        std::this_thread::yield();
    }
    backend.reset();
    EXPECT_TRUE(posted);
}

TEST_F(DesktopBackendTest, TimersFireOnceOrRepeatUntilInvalidated) {
    auto& loop = MainLoop::Current();
    int once = 0;
    int repeats = 0;
    int cancelled = 0;
    loop.PostAfter(30ms, [&] { ++once; });
    loop.PostAfter(30ms, [&] { ++cancelled; })->Invalidate();
    std::shared_ptr<Timer> repeating;
    repeating = loop.StartRepeating(10ms, [&] {
        if (++repeats == 3) {
            repeating->Invalidate();
        }
    });
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FALSE(repeating->IsValid());
}

Task<bool> ResumesOnMain() {
    co_await RunOnWorkerAsync([] { return 1; });
    co_await Delay(10ms);
    co_return MainLoop::Current().IsMainThread();
}

TEST_F(DesktopBackendTest, AwaitingWorkerResultsResumesOnTheMainThread) {
    EXPECT_TRUE(Await(ResumesOnMain()));
}

TEST_F(DesktopBackendTest, NotificationAuthorisationIsGrantedOnTheMainLoop) {
    std::optional<bool> granted;
    bool onMain = false;
    UserNotificationCenter::Current().RequestAuthorization(4, [&](bool answer, const std::optional<Error>&) {
        granted = answer;
        onMain = MainLoop::Current().IsMainThread();
    });
    EXPECT_FALSE(granted.has_value()) << "answered inside the request";
    ASSERT_TRUE(RunUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
    EXPECT_TRUE(onMain);
}

TEST_F(DesktopBackendTest, AnalyticsEventsAreAppendedAsJsonLines) {
    auto& analytics = AnalyticsService::Shared();
    analytics.Configure();
    analytics.LogEvent("screen_view", AnalyticsService::Parameters{{"screen", "Portal \"home\""}});
    analytics.LogEvent("launch", std::nullopt);
    std::ifstream in(backend->AnalyticsFile());
    std::vector<nlohmann::json> events;
    for (std::string line; std::getline(in, line);) {
        events.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0]["event"], "screen_view");
    EXPECT_EQ(events[0]["parameters"]["screen"], "Portal \"home\"");
    EXPECT_TRUE(events[1]["parameters"].is_null());
    EXPECT_EQ(std::filesystem::path(backend->AnalyticsFile()).parent_path(),
              backend->GetPaths().LocalApplicationData());
}

TEST_F(DesktopBackendTest, UserDefaultsLiveInThePreferencesFolderApartFromAppData) {
    auto& defaults = UserDefaults::Standard();
    defaults.SetString("LastPage", "http://127.0.0.1:18080/portal/home");
    ASSERT_TRUE(defaults.Synchronize());
    EXPECT_TRUE(std::filesystem::exists(defaults.FilePath()));
    EXPECT_EQ(std::filesystem::path(defaults.FilePath()).parent_path(), backend->GetPaths().Preferences());
    EXPECT_EQ(backend->GetPaths().LocalApplicationData().find(backend->GetPaths().Preferences()),
              std::string::npos);
}

TEST_F(DesktopBackendTest, NetworkServicesReadTheSystem) {
    const int access = ConnectivityService::Current().NetworkAccess();
    EXPECT_GE(access, 0);
    EXPECT_LE(access, 4);
    const auto loopback = Reachability::Current().CreateForAddress({127, 0, 0, 1});
    ASSERT_NE(loopback, nullptr);
    const auto flags = loopback->Flags();
    ASSERT_TRUE(flags.has_value());
    EXPECT_NE(*flags & ReachabilityFlag::Reachable, 0U);
    EXPECT_EQ(Reachability::Current().CreateForHostName(""), nullptr);
}

TEST_F(DesktopBackendTest, AlertDialogAnswersWithTheTappedIndex) {
    auto alert = std::make_shared<AlertView>("Update", "A new version is available", "Later",
                                             std::vector<std::string>{"Update now"});
    std::vector<std::int64_t> clicked;
    alert->Clicked.Add([&](std::int64_t index) { clicked.push_back(index); });
    alert->Show();
    ASSERT_EQ(backend->Alerts().Open().size(), 1U);
    EXPECT_FALSE(backend->Alerts().Answer(*alert, 5));
    ASSERT_TRUE(backend->Alerts().Answer(*alert, 1));
    EXPECT_EQ(clicked, std::vector<std::int64_t>{1});
    EXPECT_FALSE(alert->IsVisible());
    EXPECT_TRUE(backend->Alerts().Open().empty());
}

// Counts the colours of a PNG; a blank picture has one.
std::size_t DistinctColours(const std::string& path, int& width, int& height) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        g_error_free(error);
        return 0;
    }
    width = gdk_pixbuf_get_width(pixbuf);
    height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < height; y += 2) {
        for (int x = 0; x < width; x += 2) {
            const guchar* p = pixels + y * stride + x * channels;
            colours.insert((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
    }
    g_object_unref(pixbuf);
    return colours.size();
}

TEST_F(DesktopBackendTest, WindowShowsTheViewTreeAndSavesAPicture) {
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    auto content = std::make_shared<View>(Rect{0, 0, 375, 667});
    content->SetBackgroundColor(Color::FromRgb(200, 0, 28));
    auto label = std::make_shared<Label>(Rect{20, 300, 335, 40});
    label->SetText("Checking your portal session...");
    label->SetTextColor(Color::White());
    auto hidden = std::make_shared<View>(Rect{0, 0, 375, 667});
    hidden->SetBackgroundColor(Color::Black());
    hidden->SetHidden(true);
    content->AddSubview(label);
    window->AddSubview(content);
    window->AddSubview(hidden);
    // As MakeKeyAndVisible does, without a root view controller.
    window->SetHidden(false);
    Application::Shared().SetKeyWindow(window.get());
    Application::Shared().Note("window key and visible");
    RunUntil([] { return false; }, 1);

    const auto path = (root / "window.png").string();
    ASSERT_TRUE(backend->SaveWindowPng(path));
    int width = 0;
    int height = 0;
    EXPECT_GT(DistinctColours(path, width, height), 2U) << "the picture is blank";
    EXPECT_EQ(width, 375);
    EXPECT_EQ(height, 667);
    Application::Shared().SetKeyWindow(nullptr);
}

// Views that come and go around a page leave it where it is, keyboard focus and all: a view taken away
// does not put the page in the window again, and one put below it (which does) gives the focus back.
TEST_F(DesktopBackendTest, APageKeepsTheKeyboardFocusWhileTheViewsAroundItChange) {
    auto window = std::make_shared<Window>(Rect{0, 0, 375, 667});
    auto content = std::make_shared<View>(Rect{0, 0, 375, 667});
    const auto below = std::make_shared<View>(Rect{0, 0, 375, 100});
    const auto page =
        std::make_shared<WebView>(Rect{0, 100, 375, 467}, std::make_shared<WebViewConfiguration>());
    content->AddSubview(below);
    content->AddSubview(page);
    content->AddSubview(std::make_shared<View>(Rect{0, 567, 375, 100}));
    window->AddSubview(content);
    window->SetHidden(false);
    Application::Shared().SetKeyWindow(window.get());
    Application::Shared().Note("window key and visible");
    RunUntil([] { return false; }, 1);

    auto* widget = static_cast<GtkWidget*>(page->Impl().NativeWidget());
    GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
    ASSERT_TRUE(GTK_IS_WINDOW(toplevel)) << "the page is not in the window";
    gtk_widget_grab_focus(widget);
    ASSERT_EQ(gtk_window_get_focus(GTK_WINDOW(toplevel)), widget);
    int moves = 0;
    const gulong watch = g_signal_connect(
        widget, "hierarchy-changed",
        G_CALLBACK(+[](GtkWidget*, GtkWidget*, gpointer count) { ++*static_cast<int*>(count); }), &moves);

    below->RemoveFromSuperview();
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(moves, 0) << "taking a view away put the page in the window again";
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(toplevel)), widget);

    content->InsertSubviewAtBack(std::make_shared<View>(Rect{0, 0, 375, 100}));
    RunUntil([] { return false; }, 1);
    EXPECT_GT(moves, 0) << "the page was not put above the new view";
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(toplevel)), widget) << "the page lost the keyboard focus";

    g_signal_handler_disconnect(widget, watch);
    Application::Shared().SetKeyWindow(nullptr);
}

class TerminationCounter final : public ApplicationDelegate {
public:
    void WillTerminate(Application& /*application*/) override { ++terminations; }
    int terminations = 0;
};

TEST_F(DesktopBackendTest, ClosingTheWindowTerminatesTheApplicationOnce) {
    const auto delegate = std::make_shared<TerminationCounter>();
    Application::Shared().SetDelegate(delegate);
    Desktop::GtkViewRenderer renderer("Tessrin", Size{375, 667}, false);
    const auto close = [&renderer] {
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        gboolean handled = FALSE;
        g_signal_emit_by_name(renderer.Toplevel(), "delete-event", event, &handled);
        gdk_event_free(event);
        return handled;
    };

    EXPECT_TRUE(close()) << "the window was destroyed under the application";
    EXPECT_TRUE(close());
    EXPECT_EQ(delegate->terminations, 1);
    // The application itself counts as terminated: its own termination does not tell the delegate again.
    Application::Shared().Terminate();
    EXPECT_EQ(delegate->terminations, 1);
    Application::Shared().SetDelegate(nullptr);
}

}  // namespace
