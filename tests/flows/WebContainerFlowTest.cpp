// The web container launched through the program's entry point on the simulation backend: start-page
// decisions, the offline page, connectivity changes, the load timer, the last page and the user agent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"
#include "services/ReachabilityHelper.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/OwnProcess.h"
#include "web/ActivityIndicator.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace {

using namespace std::chrono_literals;
using namespace Tessrin::IOS;
using Platform::Sim::PageOutcome;
using Platform::Sim::SimWorld;
using Views::TessrinWkController;

const std::string kEngineAgent = "Mozilla/5.0 (Simulation) TessrinSim";

class WebContainerFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        world.Web().Answer(Texts::UserAgentScript, kEngineAgent);
        // Every started navigation goes through the page-request handler, which asks the page first.
        world.Web().Answer(Texts::RequestProbeScript, "complete");
    }

    void Launch() {
        Program::Main(0, nullptr);
        world.RunUntilIdle();
    }

    TessrinWkController& Container() {
        auto delegate = std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate());
        return *delegate->WebContainer;
    }
    Platform::WebView& WebView() { return *TessrinWkController::SharedWebView; }
    const std::vector<Platform::UrlRequest>& Loads() { return WebView().Loads(); }
    std::vector<std::string> LoadedUrls() {
        std::vector<std::string> urls;
        for (const auto& load : Loads()) {
            urls.push_back(load.url);
        }
        return urls;
    }
    static bool IsOfflinePage(const std::string& url) {
        return url.rfind("file://", 0) == 0 && url.find(Texts::OfflinePageUrlText) != std::string::npos;
    }

    void GoOffline() {
        world.Connectivity().SetNetworkAccess(Platform::ConnectivityService::kNone);
        ReachabilityHelper::RaiseChanged({});
        world.RunUntilIdle();
    }
    void GoOnline() {
        world.Connectivity().SetNetworkAccess(Platform::ConnectivityService::kInternetAccess);
        ReachabilityHelper::RaiseChanged({});
        world.RunUntilIdle();
    }

    int LogLinesContaining(const std::string& text) {
        std::ifstream in(FileLogger::GetLogFilePath(AppVariant::Portal));
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            count += line.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    bool HasEvent(const std::string& name, const std::string& value) {
        const auto& events = world.Analytics().Events();
        return std::any_of(events.begin(), events.end(), [&](const auto& event) {
            return event.name == name && event.parameters &&
                   event.parameters->count(Texts::EventValueParameter) &&
                   event.parameters->at(Texts::EventValueParameter) == value;
        });
    }

    std::string StartPage() { return UrlRules::StartPageUrl(AppDelegate::BaseUrl); }

    SimWorld world;
};

TEST_F(WebContainerFlowTest, LaunchLoadsTheHomeUrlOnceAsAPlainCachedRequest) {
    Launch();

    ASSERT_NE(TessrinWkController::SharedWebView, nullptr);
    ASSERT_EQ(Loads().size(), 1u);
    const auto& load = Loads()[0];
    EXPECT_EQ(load.url, Texts::BaseUrlEnvironment0);
    EXPECT_EQ(load.cachePolicy, Platform::UrlRequest::kReturnCacheDataElseLoad);
    EXPECT_EQ(load.timeoutSeconds, 60);
    EXPECT_TRUE(load.headers.empty());
    EXPECT_EQ(TessrinWkController::OfflinePageShown, 0);
    EXPECT_FALSE(TessrinWkController::RequestPending);
    EXPECT_TRUE(TessrinWkController::IsConnected);
    EXPECT_TRUE(TessrinWkController::IsOnline);
    // The web view went through a whole navigation and the page is shown.
    EXPECT_EQ(WebView().Url(), Texts::BaseUrlEnvironment0);
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    // A finished page that is not the start page makes the start page the home URL.
    EXPECT_EQ(AppDelegate::HomeUrl, StartPage());
}

TEST_F(WebContainerFlowTest, ScanTitleStripStaysBehindThePortalPage) {
    Launch();

    const auto& subviews = Container().GetView()->Subviews();
    const auto position = [&](const Platform::View* view) {
        return std::find_if(subviews.begin(), subviews.end(),
                            [&](const auto& v) { return v.get() == view; }) -
               subviews.begin();
    };
    ASSERT_EQ(Container().ScanTitleLabel->Superview(), Container().GetView().get());
    EXPECT_LT(position(Container().ScanTitleLabel.get()), position(&WebView()));
}

TEST_F(WebContainerFlowTest, StartPageRequestIsCanonicalWithOneHeaderWhateverTheLetterCase) {
    Launch();
    std::string upper = StartPage();
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    for (const std::string& asked : {StartPage(), upper}) {
        SCOPED_TRACE(asked);
        TessrinWkController::LoadUrl(asked);
        const auto& load = Loads().back();
        EXPECT_EQ(load.url, StartPage());
        ASSERT_EQ(load.headers.size(), 1u);
        EXPECT_EQ(load.headers.at(Texts::StartPageHeaderName),
                  AppDelegate::BaseUrl + Texts::StartPageHeaderPath);
        EXPECT_EQ(load.cachePolicy, Platform::UrlRequest::kDefaultCachePolicy);
    }
}

TEST_F(WebContainerFlowTest, LoadUrlEncodesOnlyUrlsThatHoldAMarker) {
    Launch();
    const std::string plain = AppDelegate::BaseUrl + "/portal/orders/ä b";
    TessrinWkController::LoadUrl(plain);
    EXPECT_EQ(Loads().back().url, plain);

    TessrinWkController::LoadUrl(AppDelegate::BaseUrl + "/portal/orders/?search=a b\"c%20d");
    EXPECT_EQ(Loads().back().url, AppDelegate::BaseUrl + "/portal/orders/?search=a%20b%22c%20d");
}

TEST_F(WebContainerFlowTest, LoadUrlBeforeTheWebViewExistsDoesNothing) {
    TessrinWkController::RequestPending = true;
    TessrinWkController::LoadUrl(Texts::BaseUrlEnvironment0);
    EXPECT_EQ(TessrinWkController::SharedWebView, nullptr);
    EXPECT_TRUE(TessrinWkController::RequestPending);
    EXPECT_TRUE(world.Analytics().Events().empty());
}

TEST_F(WebContainerFlowTest, PendingUrlIsLoadedOnceThenCleared) {
    const std::string remembered = Texts::BaseUrlEnvironment0 + "/portal/orders/42";
    world.Defaults().SetString(Texts::LastPageKey, remembered);
    Launch();

    ASSERT_FALSE(Loads().empty());
    EXPECT_EQ(Loads()[0].url, remembered);
    EXPECT_EQ(AppDelegate::PendingUrl, "");

    Container().LoadStartPage(false);
    EXPECT_EQ(Loads().back().url, *AppDelegate::HomeUrl);
    const auto urls = LoadedUrls();
    EXPECT_EQ(std::count(urls.begin(), urls.end(), remembered), 1);
}

TEST_F(WebContainerFlowTest, StoredStartModeLoadsTheStartPageAndKeepsThePendingUrl) {
    // The remembered page becomes the pending URL at launch.
    world.Defaults().SetString(Texts::LastPageKey, Texts::BaseUrlEnvironment0 + "/portal/orders/7");
    world.Defaults().SetString(PushRegistrationManager::StartModeKey(), Texts::StartModeValue1);
    Launch();
    ASSERT_FALSE(Loads().empty());
    EXPECT_EQ(Loads()[0].url, StartPage());
    for (const std::string& mode : {Texts::StartModeValue1, Texts::FlagAliasReplacement2}) {
        SCOPED_TRACE(mode);
        world.Defaults().SetString(PushRegistrationManager::StartModeKey(), mode);
        Container().LoadStartPage(false);
        EXPECT_EQ(Loads().back().url, StartPage());
        EXPECT_EQ(Loads().back().headers.size(), 1u);
        EXPECT_EQ(AppDelegate::PendingUrl, Texts::BaseUrlEnvironment0 + "/portal/orders/7");
        EXPECT_EQ(TessrinWkController::OfflinePageShown, 0);
    }
}

TEST_F(WebContainerFlowTest, OfflineAtStartShowsTheOfflinePageWithOneLogLineAndNoAlert) {
    world.Connectivity().SetNetworkAccessQuietly(Platform::ConnectivityService::kNone);
    Launch();

    ASSERT_FALSE(Loads().empty());
    for (const auto& url : LoadedUrls()) {
        EXPECT_TRUE(IsOfflinePage(url)) << url;
    }
    EXPECT_EQ(TessrinWkController::OfflinePageShown, 1);
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    EXPECT_FALSE(TessrinWkController::IsConnected);
    EXPECT_EQ(LogLinesContaining(Texts::BaseUrlInfoPrefix + AppDelegate::BaseUrl + Texts::OfflineLogSuffix),
              1);
    EXPECT_TRUE(world.Alerts().Shown().empty());
    EXPECT_TRUE(HasEvent(Texts::ConnectivityEventName, Texts::OfflinePageEventValue));
}

TEST_F(WebContainerFlowTest, ReconnectionFromTheOfflinePageLoadsTheHomeUrl) {
    world.Connectivity().SetNetworkAccessQuietly(Platform::ConnectivityService::kNone);
    Launch();
    ASSERT_TRUE(IsOfflinePage(WebView().Url().value_or("")));
    const auto loadsBefore = Loads().size();

    GoOnline();

    // The home page's own start, still counted as leaving the offline page, decides the start page once
    // more, which loads the same home URL.
    ASSERT_GE(Loads().size(), loadsBefore + 1);
    EXPECT_EQ(Loads()[loadsBefore].url, *AppDelegate::HomeUrl);
    EXPECT_EQ(Loads().back().url, *AppDelegate::HomeUrl);
    EXPECT_EQ(WebView().Url(), AppDelegate::HomeUrl);
    EXPECT_TRUE(HasEvent(Texts::ConnectivityEventName, Texts::OnlineEventValue));
}

TEST_F(WebContainerFlowTest, ReconnectionOnAPortalPageLoadsNothing) {
    Launch();
    const auto loadsBefore = Loads().size();
    GoOnline();
    EXPECT_EQ(Loads().size(), loadsBefore);
}

TEST_F(WebContainerFlowTest, ConnectivityLostBeforeThePortalIsReadyReplacesTheLoadingPage) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    ASSERT_TRUE(WebView().IsLoading());
    ASSERT_FALSE(TessrinWkController::LaunchOverlay->Hidden());

    GoOffline();

    EXPECT_TRUE(IsOfflinePage(Loads().back().url));
    EXPECT_TRUE(IsOfflinePage(WebView().Url().value_or("")));
    EXPECT_EQ(TessrinWkController::OfflinePageShown, 1);
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    EXPECT_FALSE(TessrinWkController::IsOnline);
}

TEST_F(WebContainerFlowTest, ViewAppearanceAttachesTheReachabilityHandlerAndDisappearanceRemovesIt) {
    world.Connectivity().SetNetworkAccessQuietly(Platform::ConnectivityService::kNone);
    Launch();
    Container().ViewWillDisappear(false);
    const auto loadsBefore = Loads().size();
    GoOnline();
    EXPECT_EQ(Loads().size(), loadsBefore);
}

// The launch screen covers the navigation controller's views, which the window adds after the
// container's view has loaded (and so after the launch overlay).
TEST_F(WebContainerFlowTest, TheLaunchOverlayLiesAboveTheScreens) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    const auto& window = AppDelegate::Window;
    const auto& subviews = window->Subviews();
    const auto position = [&](const std::shared_ptr<Platform::View>& view) {
        return std::find(subviews.begin(), subviews.end(), view) - subviews.begin();
    };
    const auto overlay = position(TessrinWkController::LaunchOverlay);
    ASSERT_LT(overlay, static_cast<long>(subviews.size()));
    EXPECT_LT(position(window->RootViewController()->GetView()), overlay);
}

TEST_F(WebContainerFlowTest, LoadTimerShowsTheStatusTextAfterOneMinuteAndTheOfflinePageAfterTwo) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    auto& container = Container();
    ASSERT_NE(container.LoadTimer, nullptr);
    const auto& status = container.StatusLabel;

    world.AdvanceBy(59s);
    EXPECT_TRUE(status->Hidden());
    EXPECT_EQ(status->Text(), Texts::BlankText);

    world.AdvanceBy(1s);
    EXPECT_FALSE(status->Hidden());
    EXPECT_EQ(status->Text(), container.SlowLoadText);
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));

    world.AdvanceBy(60s);
    EXPECT_TRUE(IsOfflinePage(Loads().back().url));
    EXPECT_EQ(container.LoadTimer, nullptr);
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    // Stopped: no further tick.
    const auto loads = Loads().size();
    world.AdvanceBy(300s);
    EXPECT_EQ(Loads().size(), loads);
}

// The offline page is told where home is, so it can go back there by itself once the portal answers.
TEST_F(WebContainerFlowTest, OfflinePageIsToldTheHomeUrlToReturnTo) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    AppDelegate::HomeUrl = "http://127.0.0.1:18080/portal/app?a=1&b=x y";
    world.AdvanceBy(120s);
    const std::string url = Loads().back().url;
    ASSERT_TRUE(IsOfflinePage(url)) << url;
    EXPECT_TRUE(
        url.ends_with("/offline.html?home=http%3A%2F%2F127.0.0.1%3A18080%2Fportal%2Fapp%3Fa%3D1%26b%3Dx%20y"))
        << url;
}

TEST_F(WebContainerFlowTest, AFailedFirstPageWritesOneConsoleLineWithItsUrlAndTheEnginesError) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&](const std::string& line) { console.push_back(line); });
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::FailProvisional, "Connection refused");
    Launch();
    const std::string broken = Texts::BaseUrlEnvironment0 + "/portal/orders/broken";
    world.Web().Page(broken).Ends(PageOutcome::FailProvisional, "Connection refused");
    world.Web().ClickLink(WebView(), broken);
    world.RunUntilIdle();
    Platform::Console::SetSink({});

    std::vector<std::string> failures;
    std::copy_if(console.begin(), console.end(), std::back_inserter(failures),
                 [](const std::string& line) { return line.starts_with(Texts::FirstPageFailedLogPrefix); });
    ASSERT_EQ(failures.size(), 1U) << "one line, for the first page only";
    EXPECT_NE(failures[0].find(Texts::BaseUrlEnvironment0), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("Connection refused"), std::string::npos) << failures[0];
}

TEST_F(WebContainerFlowTest, LoadTimerStoppedBeforeItsFirstTickStaysSilent) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    auto& container = Container();
    container.BarcodePicker = std::make_shared<Platform::BarcodeKitPicker>(Platform::BarcodeKitSettings{});
    world.AdvanceBy(30s);
    container.StopLoadTimer();

    world.AdvanceBy(300s);
    EXPECT_TRUE(container.StatusLabel->Hidden());
    EXPECT_EQ(container.StatusLabel->Text(), Texts::BlankText);
    EXPECT_EQ(Loads().size(), 1u);
    EXPECT_EQ(container.BarcodePicker, nullptr);
}

// The portal stops answering later in the session: a link's load gets the same watchdog as the first
// page, with the status shown over the portal page, then the offline page.
TEST_F(WebContainerFlowTest, ALoadThatHangsOnceThePortalIsReadyGetsTheStatusTextThenTheOfflinePage) {
    Launch();
    auto& container = Container();
    ASSERT_TRUE(container.PortalReady);
    ASSERT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    ASSERT_EQ(container.LoadTimer, nullptr);
    const std::string hanging = Texts::BaseUrlEnvironment0 + "/portal/orders/hanging";
    world.Web().Page(hanging).Ends(PageOutcome::HoldProvisional);
    world.Web().ClickLink(WebView(), hanging);
    world.RunUntilIdle();
    const auto& status = container.StatusLabel;

    world.AdvanceBy(59s);
    EXPECT_TRUE(status->Hidden());
    world.AdvanceBy(1s);
    EXPECT_EQ(status->Text(), container.SlowLoadText);
    // On screen: neither the label nor anything it lies in is hidden.
    for (const Platform::View* view = status.get(); view != nullptr; view = view->Superview()) {
        EXPECT_FALSE(view->Hidden()) << "the status text is not on screen";
    }
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));

    world.AdvanceBy(60s);
    EXPECT_TRUE(IsOfflinePage(Loads().back().url));
    world.RunUntilIdle();
    EXPECT_TRUE(status->Hidden());
    EXPECT_EQ(status->Superview(), TessrinWkController::LaunchOverlay.get());
}

// How a load in progress can end, as the engine reports it.
enum class LoadEnd { Finishes, FailsOtherwise, FailsCommitted, IsStopped, CannotReachThePortal, TimesOut };

// A load of the shared web view that the test ends itself: it starts and waits (its start handled, or,
// with early, while its start is still being handled: the page has not yet answered the request probe).
class LoadEndsTest : public WebContainerFlowTest {
protected:
    Platform::NavigationDelegate& Delegate() { return *WebView().GetNavigationDelegate(); }

    static Platform::Error Unreachable(const std::string& url) {
        // What the desktop engine reports for a refused connection.
        Platform::Error error("Could not connect to 127.0.0.1: Connection refused", "WebKitError");
        error.AddData("domain", "g-io-error-quark");
        error.AddData("code", "39");
        error.AddData("url", url);
        return error;
    }

    void End(LoadEnd how) {
        switch (how) {
            case LoadEnd::Finishes:
                world.Web().FinishLoad(WebView());
                break;
            case LoadEnd::FailsOtherwise:
                world.Web().FailProvisional(WebView(), "The certificate is not trusted");
                break;
            case LoadEnd::FailsCommitted:
                world.Web().FailCommitted(WebView(), "The page went away");
                break;
            case LoadEnd::IsStopped:
                WebView().StopLoading();
                Delegate().DidFailProvisionalNavigation(
                    WebView(), Platform::Error("the load was stopped", "OperationCanceledException"));
                break;
            case LoadEnd::CannotReachThePortal: {
                // The load in progress: the web view names it until it ends.
                const std::string url = WebView().Url().value_or("");
                WebView().StopLoading();
                Delegate().DidFailProvisionalNavigation(WebView(), Unreachable(url));
                break;
            }
            case LoadEnd::TimesOut: {
                // The web view's own time-out of a load that has not begun to show its page.
                Platform::Error error("The request timed out.", "WebKitError");
                error.AddData("code", "timed-out");
                error.AddData("url", WebView().Url().value_or(""));
                WebView().StopLoading();
                Delegate().DidFailProvisionalNavigation(WebView(), error);
                break;
            }
        }
    }

    // A link whose load waits for the test to end it.
    void Follow(const std::string& url, PageOutcome held = PageOutcome::HoldProvisional) {
        world.Web().Page(url).Ends(held);
        world.Web().ClickLink(WebView(), url);
        world.RunUntilIdle();
    }
    // The same link ended while its start is still handled: the end runs right behind the start, before
    // the page's answer to the request probe.
    void FollowAndEndEarly(const std::string& url, LoadEnd how,
                           PageOutcome held = PageOutcome::HoldProvisional) {
        world.Web().Page(url).Ends(held);
        EndNextLoadEarly(how);
        world.Web().ClickLink(WebView(), url);
        world.RunUntilIdle();
    }
    // Posts the end: it waits its turn until the next load has started (the start posts the probe's answer
    // behind it).
    void EndNextLoadEarly(LoadEnd how) {
        const int starts = JournalCount("start ");
        earlyEnd_ = std::make_shared<std::function<void()>>();
        *earlyEnd_ = [this, how, starts, again = std::weak_ptr(earlyEnd_)] {
            if (JournalCount("start ") == starts) {
                world.Clock().Post(*again.lock());
                return;
            }
            EXPECT_EQ(Container().LoadTimer, nullptr) << "its start was handled already";
            End(how);
        };
        world.Clock().Post(*earlyEnd_);
    }

    bool StatusShown() { return !Container().StatusLabel->Hidden(); }
    std::shared_ptr<std::function<void()>> earlyEnd_;
    int JournalCount(const std::string& prefix) {
        const auto journal = world.Web().Journal();
        return static_cast<int>(std::count_if(journal.begin(), journal.end(), [&](const std::string& entry) {
            return entry.starts_with(prefix);
        }));
    }

    static std::string Link(const std::string& path) {
        return Texts::BaseUrlEnvironment0 + "/portal/" + path;
    }
    static std::string HomeParameter(const std::string& url) {
        return "?home=" + Platform::AddPercentEncoding(
                              url, Platform::AllowedCharacters(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~"));
    }
};

// Once the portal is ready, a load's end ends its timer, whatever the end and whenever the engine reports
// it: neither the slow-load text nor the offline page ever speaks of a load that is over.
TEST_F(LoadEndsTest, OnceThePortalIsReadyEveryEndOfALoadEndsItsTimer) {
    const struct {
        const char* what;
        LoadEnd how;
        bool early;
        PageOutcome held;
    } cases[] = {
        {"finishes", LoadEnd::Finishes, false, PageOutcome::HoldProvisional},
        {"fails at once, not for the portal's absence", LoadEnd::FailsOtherwise, false,
         PageOutcome::HoldProvisional},
        {"fails after its commit", LoadEnd::FailsCommitted, false, PageOutcome::HoldCommitted},
        {"is stopped", LoadEnd::IsStopped, false, PageOutcome::HoldProvisional},
        {"fails while its start is handled", LoadEnd::FailsOtherwise, true, PageOutcome::HoldProvisional},
        {"is stopped while its start is handled", LoadEnd::IsStopped, true, PageOutcome::HoldProvisional},
        {"finishes while its start is handled", LoadEnd::Finishes, true, PageOutcome::HoldProvisional},
    };
    Launch();
    ASSERT_TRUE(Container().PortalReady);
    int link = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = Link("orders/" + std::to_string(++link));
        if (c.early) {
            FollowAndEndEarly(url, c.how, c.held);
        } else {
            Follow(url, c.held);
            ASSERT_NE(Container().LoadTimer, nullptr) << "the load is not watched";
            End(c.how);
            world.RunUntilIdle();
        }
        EXPECT_EQ(Container().LoadTimer, nullptr);
        world.AdvanceBy(60s);
        EXPECT_FALSE(StatusShown()) << "the slow-load text over a page where nothing loads";
        world.AdvanceBy(240s);
        EXPECT_FALSE(IsOfflinePage(Loads().back().url)) << Loads().back().url;
    }
}

// Each load's timer counts from its own start: a link long after another load failed is not replaced
// 20 seconds into its own load.
TEST_F(LoadEndsTest, ALoadAfterAFailedOneHasATimerOfItsOwnFromItsOwnStart) {
    Launch();
    Follow(Link("orders/failed"));
    End(LoadEnd::FailsOtherwise);
    world.AdvanceBy(100s);
    const std::string hanging = Link("orders/hanging");
    Follow(hanging);

    world.AdvanceBy(20s);
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));
    world.AdvanceBy(39s);
    EXPECT_FALSE(StatusShown());
    world.AdvanceBy(1s);
    EXPECT_TRUE(StatusShown());
    EXPECT_EQ(Container().StatusLabel->Text(), Container().SlowLoadText);
    world.AdvanceBy(59s);
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));
    world.AdvanceBy(1s);
    const std::string offline = Loads().back().url;
    ASSERT_TRUE(IsOfflinePage(offline));
    EXPECT_TRUE(offline.ends_with(HomeParameter(hanging))) << "it returns to the page asked for: " << offline;
}

// A later load replaces one that hangs: the old one's timer ends with it, the new one counts afresh.
TEST_F(LoadEndsTest, ALoadThatReplacesAHangingOneStartsItsOwnCount) {
    Launch();
    Follow(Link("orders/first"));
    world.AdvanceBy(50s);
    Follow(Link("orders/second"));
    world.AdvanceBy(50s);
    EXPECT_FALSE(StatusShown()) << "the first load's minute has passed, not the second's";
    world.AdvanceBy(10s);
    EXPECT_TRUE(StatusShown());
}

// The launch has one count, from its first load: a second load that starts during the launch and hangs
// too neither starts it again nor moves the slow-load text or the offline page later.
TEST_F(LoadEndsTest, ASecondLaunchLoadKeepsTheCountOfTheFirst) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    world.AdvanceBy(50s);
    Follow(Link("news"));
    ASSERT_FALSE(Container().PortalReady);
    ASSERT_TRUE(WebView().IsLoading());

    world.AdvanceBy(9s);
    EXPECT_FALSE(StatusShown());
    world.AdvanceBy(1s);
    EXPECT_TRUE(StatusShown()) << "the text did not come a minute after the launch began";
    world.AdvanceBy(59s);
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));
    world.AdvanceBy(1s);
    EXPECT_TRUE(IsOfflinePage(Loads().back().url)) << "no offline page two minutes after the launch began";
}

// A launch whose first load could not be handled at its start (the page's probe failed) and then never
// ends still gets the slow-load text and the offline page: the launch screen does not stay for ever.
TEST_F(LoadEndsTest, ALaunchLoadWhoseStartFailedStillCountsItsMinutes) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    world.Web().Fail(Texts::RequestProbeScript);
    Launch();
    ASSERT_TRUE(WebView().IsLoading());
    ASSERT_FALSE(Container().PortalReady);

    world.AdvanceBy(60s);
    EXPECT_TRUE(StatusShown()) << "no slow-load text a minute after the launch began";
    world.AdvanceBy(60s);
    EXPECT_TRUE(IsOfflinePage(Loads().back().url)) << "no offline page two minutes after the launch began";
}

// A site that is not the portal's, though its host begins with the portal's host text: its failure to be
// reached says nothing of the portal, and when its load hangs the offline page returns home, not there.
TEST_F(LoadEndsTest, AnotherSitesLoadNeitherShowsTheOfflinePageAtOnceNorBecomesItsReturnTarget) {
    // A portal without a port, so another host can extend its host text.
    Texts::BaseUrlEnvironment0 = "https://portal.tessrin.example";
    Launch();
    ASSERT_TRUE(Container().PortalReady);
    for (const std::string& site :
         std::vector<std::string>{"https://other.example/portal/orders/elsewhere",
                                  Texts::BaseUrlEnvironment0 + ".evil.test/portal/orders/elsewhere"}) {
        SCOPED_TRACE(site);
        world.Web().ClickLink(WebView(), Link("news"));
        world.RunUntilIdle();
        Follow(site);
        ASSERT_TRUE(WebView().IsLoading());
        const auto loads = Loads().size();
        End(LoadEnd::CannotReachThePortal);
        world.RunUntilIdle();
        EXPECT_EQ(Loads().size(), loads) << Loads().back().url;

        const std::string home = AppDelegate::HomeUrl.value_or("");
        Follow(site);
        world.AdvanceBy(120s);
        const std::string offline = Loads().back().url;
        ASSERT_TRUE(IsOfflinePage(offline)) << offline;
        EXPECT_TRUE(offline.ends_with(HomeParameter(home))) << offline;
    }
}

// A portal load that fails because the portal cannot be reached shows the offline page at once, which
// returns to the page asked for. A failure of another kind, a failure to reach another site and a step
// back in the history leave the page as it is.
TEST_F(LoadEndsTest, APortalThatCannotBeReachedLeadsToTheOfflinePageAtOnce) {
    const auto error = [](std::string domain, std::string code, std::string message) {
        Platform::Error e(std::move(message), "WebKitError");
        e.AddData("domain", std::move(domain));
        e.AddData("code", std::move(code));
        return e;
    };
    const struct {
        const char* what;
        Platform::Error error;
        bool offline;
    } cases[] = {
        {"connection refused", error("g-io-error-quark", "39", "Connection refused"), true},
        {"host unreachable", error("g-io-error-quark", "37", "No route to host"), true},
        {"network unreachable", error("g-io-error-quark", "38", "Network is unreachable"), true},
        {"no answer in time", error("g-io-error-quark", "24", "Socket I/O timed out"), true},
        {"name unknown", error("g-resolver-error-quark", "0", "Name or service not known"), true},
        {"the web view's own time-out", error("", "timed-out", "The request timed out."), true},
        {"a certificate", error("g-tls-error-quark", "3", "Unacceptable TLS certificate"), false},
        {"a generic failure", error("WebKitNetworkError", "399", "Load failed"), false},
        {"stopped", Platform::Error("Load request cancelled", "OperationCanceledException"), false},
    };
    Launch();
    int link = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string url = Link("orders/" + std::to_string(++link));
        Follow(url);
        const auto loads = Loads().size();
        WebView().StopLoading();
        Delegate().DidFailProvisionalNavigation(WebView(), c.error);
        world.RunUntilIdle();
        EXPECT_EQ(Loads().size() > loads && IsOfflinePage(Loads().back().url), c.offline);
        if (c.offline) {
            EXPECT_TRUE(Loads().back().url.ends_with(HomeParameter(url))) << Loads().back().url;
            EXPECT_TRUE(IsOfflinePage(WebView().Url().value_or(""))) << "the offline page stays";
        }
        EXPECT_EQ(Container().LoadTimer, nullptr);
    }

    // Another site (the portal's host on another port), and a step back to a portal page.
    const std::string before = Link("orders/before");
    world.Web().ClickLink(WebView(), before);
    world.RunUntilIdle();
    world.Web().ClickLink(WebView(), Link("orders/after"));
    world.RunUntilIdle();
    const std::string elsewhere = "http://127.0.0.1:18081/portal/orders/elsewhere";
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "back" : "another site");
        const auto loads = Loads().size();
        world.Web().Page(back ? before : elsewhere).Ends(PageOutcome::HoldProvisional);
        if (back) {
            world.Web().SwipeBack(WebView());
        } else {
            world.Web().ClickLink(WebView(), elsewhere);
        }
        world.RunUntilIdle();
        ASSERT_TRUE(WebView().IsLoading());
        WebView().StopLoading();
        Delegate().DidFailProvisionalNavigation(WebView(), Unreachable(back ? before : elsewhere));
        world.RunUntilIdle();
        EXPECT_EQ(Loads().size(), loads) << Loads().back().url;
    }
}

// The portal stops answering mid-session, two pages into the history: whether the link's load is refused
// at once or hangs until the timer's two minutes, the offline page stays (it is no sign that the network
// came back, so nothing goes back in the history) and, once the portal answers, opens the page asked for.
TEST_F(LoadEndsTest, TheOfflinePageOfAPortalThatStoppedStaysAndReturnsToThePageAskedFor) {
    Launch();
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "no answer");
        for (const char* page : {"news", "app", "app/linked"}) {
            world.Web().ClickLink(WebView(), Link(page));
            world.RunUntilIdle();
        }
        const std::string asked = Link(refused ? "scan/code" : "scan/list");
        Follow(asked);
        if (refused) {
            End(LoadEnd::CannotReachThePortal);
            world.RunUntilIdle();
        } else {
            world.AdvanceBy(120s);
        }
        const std::string offline = WebView().Url().value_or("");
        ASSERT_TRUE(IsOfflinePage(offline)) << offline;
        EXPECT_TRUE(offline.ends_with(HomeParameter(asked))) << offline;
        EXPECT_EQ(JournalCount("decide 2"), 0) << "went back in the history";
        world.AdvanceBy(300s);
        EXPECT_TRUE(IsOfflinePage(WebView().Url().value_or(""))) << "the offline page went away by itself";

        // The page finds the portal answering and opens the page asked for in its place.
        world.Web().Page(asked).Ends(PageOutcome::Finish);
        world.Web().ClickLink(WebView(), asked, Platform::NavigationType::Other);
        world.RunUntilIdle();
        EXPECT_EQ(WebView().Url(), asked);
    }
}

// The launch has one timer, started by its first load and kept when that load fails for another reason
// than an unreachable portal, times out or is stopped (early or late): a launch that went nowhere still
// shows the slow-load text on the launch screen after a minute and the offline page after two. One
// launch per process, so one case per test.
struct LaunchEnd {
    const char* name;
    LoadEnd how;
    bool early;
};

void PrintTo(const LaunchEnd& end, std::ostream* out) {
    *out << end.name;
}

class LaunchEndsTest : public LoadEndsTest, public ::testing::WithParamInterface<LaunchEnd> {};

TEST_P(LaunchEndsTest, ALaunchWhoseFirstLoadEndsWithoutAPageStillMeetsTheTextThenTheOfflinePage) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    if (GetParam().early) {
        EndNextLoadEarly(GetParam().how);
    }
    Launch();
    ASSERT_NE(Container().LoadTimer, nullptr) << "the launch is not watched";
    if (!GetParam().early) {
        End(GetParam().how);
        world.RunUntilIdle();
    }
    const auto& overlay = TessrinWkController::LaunchOverlay;
    ASSERT_FALSE(overlay->Hidden());
    EXPECT_FALSE(IsOfflinePage(Loads().back().url)) << "the launch screen stays for now";

    world.AdvanceBy(60s);
    EXPECT_TRUE(StatusShown());
    EXPECT_EQ(Container().StatusLabel->Text(), Container().SlowLoadText);
    // On the launch screen, above everything there, the activity overlay's veil among it.
    EXPECT_FALSE(overlay->Hidden());
    const auto& onTop = AppDelegate::Window->Subviews();
    ASSERT_FALSE(onTop.empty());
    EXPECT_EQ(onTop.back(), Container().StatusLabel);

    world.AdvanceBy(60s);
    const std::string offline = Loads().back().url;
    ASSERT_TRUE(IsOfflinePage(offline)) << offline;
    EXPECT_TRUE(offline.ends_with(HomeParameter(AppDelegate::HomeUrl.value_or("")))) << offline;
    EXPECT_TRUE(overlay->Hidden());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LaunchEndsTest,
    ::testing::Values(LaunchEnd{"Stopped", LoadEnd::IsStopped, false},
                      LaunchEnd{"StoppedWhileItsStartIsHandled", LoadEnd::IsStopped, true},
                      LaunchEnd{"TimesOut", LoadEnd::TimesOut, false},
                      LaunchEnd{"FailsWhileItsStartIsHandled", LoadEnd::FailsOtherwise, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A first load that cannot reach the portal shows the offline page at once, not after the launch's two
// minutes; the page stays, keeps no launch timer behind it, and once the portal answers opens the page
// the launch asked for. One launch per process, so one case per test.
class LaunchUnreachableTest : public LoadEndsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LaunchUnreachableTest, AFirstLoadThatCannotReachThePortalShowsTheOfflinePageAtOnce) {
    const bool early = GetParam();
    const std::string asked = Texts::BaseUrlEnvironment0;
    world.Web().Page(asked).Ends(PageOutcome::HoldProvisional);
    if (early) {
        EndNextLoadEarly(LoadEnd::CannotReachThePortal);
    }
    Launch();
    if (!early) {
        End(LoadEnd::CannotReachThePortal);
        world.RunUntilIdle();
    }
    const std::string offline = Loads().back().url;
    ASSERT_TRUE(IsOfflinePage(offline)) << offline;
    EXPECT_TRUE(offline.ends_with(HomeParameter(asked))) << offline;
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    EXPECT_EQ(Container().LoadTimer, nullptr);

    const auto loads = Loads().size();
    world.AdvanceBy(300s);
    EXPECT_FALSE(StatusShown()) << "the slow-load text over the offline page";
    EXPECT_EQ(Loads().size(), loads) << "the offline page was loaded again: " << Loads().back().url;

    world.Web().Page(asked).Ends(PageOutcome::Finish);
    world.Web().ClickLink(WebView(), asked, Platform::NavigationType::Other);
    world.RunUntilIdle();
    EXPECT_EQ(WebView().Url(), asked);
}

INSTANTIATE_TEST_SUITE_P(Ends, LaunchUnreachableTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WhileItsStartIsHandled" : "Later"; });

TEST_F(WebContainerFlowTest, LastPageIsKeptForMarkedPagesAndClearedOtherwiseUnlessRestored) {
    Launch();
    auto& container = Container();
    struct Case {
        std::string url;
        bool restored;
        std::string stored;
    };
    const std::string base = Texts::BaseUrlEnvironment0 + "/portal/";
    const std::vector<Case> cases = {
        {base + "Orders/42?Tab=A", false, base + "Orders/42?Tab=A"},  // marker 1, original case kept
        {base + "deliveries/7", false, base + "deliveries/7"},        // marker 2
        {base + "MESSAGES/1", false, base + "MESSAGES/1"},            // marker 3
        {base + "settings/", false, ""},                              // no marker: cleared
        {base + "settings/", true, base + "settings/"},               // restored: the previous value stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        if (c.restored) {
            UserDefaultsHelper::SaveString(c.stored, Texts::LastPageKey);
        }
        container.LastPageRestored = c.restored;
        container.SaveLastPage(c.url);
        EXPECT_EQ(UserDefaultsHelper::GetString(Texts::LastPageKey), c.stored);
        const bool marked = c.stored == c.url && !c.restored;
        EXPECT_EQ(HasEvent(Texts::PageEventName, Texts::PageEventPrefix + c.url), marked);
    }
}

TEST_F(WebContainerFlowTest, AFinishedMarkedPageIsRememberedForTheNextLaunch) {
    Launch();
    const std::string page = Texts::BaseUrlEnvironment0 + "/portal/orders/42";
    world.Web().ClickLink(WebView(), page);
    world.RunUntilIdle();
    EXPECT_EQ(world.Defaults().StringForKey(Texts::LastPageKey), page);

    world.Web().ClickLink(WebView(), Texts::BaseUrlEnvironment0 + "/portal/settings/");
    world.RunUntilIdle();
    EXPECT_EQ(world.Defaults().StringForKey(Texts::LastPageKey), "");
}

TEST_F(WebContainerFlowTest, AReadyPageRevealsThePortal) {
    world.Web().Page(Texts::BaseUrlEnvironment0).Ends(PageOutcome::HoldProvisional);
    Launch();
    TessrinWkController::RequestPending = true;
    const std::string ready = Texts::BaseUrlEnvironment0 + "/portal/HOME";
    world.Web().ClickLink(WebView(), ready);
    world.RunUntilIdle();

    auto& container = Container();
    // Revealed by the request handler at the page's start; its finish then only cleared the reveal.
    EXPECT_FALSE(container.OverlayRevealed);
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    EXPECT_EQ(Controls::ActivityIndicator::Current, nullptr);
    EXPECT_FALSE(HasEvent(Texts::PageFinishedEventName, Texts::PageFinishedEventPrefix + ready));
}

TEST_F(WebContainerFlowTest, PageFinishedStepSetsTheHomeUrlFromTheLastFinishedPage) {
    Launch();
    auto& container = Container();
    ASSERT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
    const std::string page = Texts::BaseUrlEnvironment0 + "/portal/orders/";
    world.Web().ClickLink(WebView(), page);
    world.RunUntilIdle();
    EXPECT_EQ(AppDelegate::HomeUrl, page);
    EXPECT_TRUE(HasEvent(Texts::PageFinishedEventName, Texts::PageFinishedEventPrefix + page));

    // Short URLs and the offline page leave the home URL alone.
    for (const std::string& url : {std::string("about:x"), Texts::LocationFallbackValue}) {
        world.Web().ClickLink(WebView(), url);
        world.RunUntilIdle();
        EXPECT_EQ(AppDelegate::HomeUrl, page) << url;
    }
    (void)container;

    // The event names the page without its query and fragment, which may carry values for the portal.
    world.Web().ClickLink(WebView(), page + "?token=secret#part");
    world.RunUntilIdle();
    const auto& events = world.Analytics().Events();
    const auto last = std::find_if(events.rbegin(), events.rend(), [](const auto& event) {
        return event.name == Texts::PageFinishedEventName;
    });
    ASSERT_NE(last, events.rend());
    EXPECT_EQ(last->parameters->at(Texts::EventValueParameter), Texts::PageFinishedEventPrefix + page);
}

TEST_F(WebContainerFlowTest, PageFinishedOfflineFallsBackToTheOfflinePageOnce) {
    Launch();
    auto& container = Container();
    TessrinWkController::IsOnline = false;
    TessrinWkController::IsConnected = false;
    container.OnPageFinished();
    world.RunUntilIdle();
    EXPECT_TRUE(TessrinWkController::OfflineHandled);
    EXPECT_EQ(TessrinWkController::OfflinePageShown, 1);
    EXPECT_EQ(LogLinesContaining(Texts::FinishOfflineLogPrefix + AppDelegate::BaseUrl), 1);
    // The offline page's own finish is skipped and does not become the home URL.
    EXPECT_TRUE(IsOfflinePage(WebView().Url().value_or("")));
    EXPECT_NE(AppDelegate::HomeUrl, WebView().Url());
}

TEST_F(WebContainerFlowTest, UserAgentGetsThePhoneOrTabletSuffix) {
    struct Case {
        int idiom;
        std::string suffix;
    };
    const std::vector<Case> cases = {{Platform::Device::kPhoneIdiom, Texts::PhoneUserAgentSuffix},
                                     {Platform::Device::kPadIdiom, Texts::TabletUserAgentSuffix}};
    Launch();
    for (const auto& c : cases) {
        world.GetDevice().SetUserInterfaceIdiom(c.idiom);
        Platform::Spawn(Container().ApplyUserAgentAsync());
        world.RunUntilIdle();
        EXPECT_EQ(WebView().CustomUserAgent(), kEngineAgent + Texts::UserAgentSeparator + c.suffix);
    }
}

TEST_F(WebContainerFlowTest, FailingUserAgentScriptLeavesTheUserAgentAlone) {
    world.Web().Fail(Texts::UserAgentScript);
    Launch();
    const auto task = Container().ApplyUserAgentAsync();
    world.RunUntilIdle();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_FALSE(WebView().CustomUserAgent().has_value());
}

TEST_F(WebContainerFlowTest, FailedNavigationLeavesTheActivityOverlayHidden) {
    Launch();
    const std::string broken = Texts::BaseUrlEnvironment0 + "/portal/orders/broken";
    world.Web().Page(broken).Ends(PageOutcome::FailCommitted);
    Controls::ActivityIndicator::Show();
    Controls::ActivityIndicator::Show();
    world.Web().ClickLink(WebView(), broken);
    world.RunUntilIdle();
    EXPECT_EQ(Controls::ActivityIndicator::Current, nullptr);
    EXPECT_EQ(Controls::ActivityIndicator::ShowCount, 0);
}

TEST_F(WebContainerFlowTest, NewWindowRequestsStayInTheSharedWebView) {
    Launch();
    const std::string target = Texts::BaseUrlEnvironment0 + "/portal/messages/3";
    const auto created = world.Web().RequestNewWindow(WebView(), target);
    world.RunUntilIdle();
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(WebView().Url(), target);
}

TEST_F(WebContainerFlowTest, ReloadAlertButtonZeroRevealsAndDecidesAgain) {
    Launch();
    auto& container = Container();
    const auto loadsBefore = Loads().size();
    container.OnReloadAlertButton(nullptr, 1);
    EXPECT_EQ(Loads().size(), loadsBefore);
    container.OnReloadAlertButton(nullptr, 0);
    EXPECT_EQ(Loads().size(), loadsBefore + 1);
    EXPECT_TRUE(TessrinWkController::LaunchOverlay->Hidden());
}

TEST_F(WebContainerFlowTest, PageNotificationReloadsThePortalPage) {
    Launch();
    const auto before = world.Web().JournalOf(WebView()).size();
    Platform::NotificationCenter::Default().Post(Texts::PageNotificationName);
    world.RunUntilIdle();
    const auto journal = world.Web().JournalOf(WebView());
    ASSERT_GT(journal.size(), before);
    EXPECT_EQ(journal[before], "decide 3 " + Texts::BaseUrlEnvironment0);
}

TEST_F(WebContainerFlowTest, ViewLoadReportsTheScreenAndBuildsTheToastLabel) {
    Launch();
    auto& container = Container();
    ASSERT_NE(container.ToastLabel, nullptr);
    EXPECT_TRUE(container.ToastLabel->Hidden());
    EXPECT_EQ(container.ToastLabel->Frame(), (Platform::Rect{10, 667 - 170, 375 - 20, 150}));
    EXPECT_EQ(container.ToastLabel->Lines(), 0);
    EXPECT_EQ(container.ToastLabel->Superview(), container.GetView().get());
    const auto& events = world.Analytics().Events();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const auto& e) {
        return e.name == Texts::ScreenViewEvent && e.parameters &&
               e.parameters->at(Texts::ScreenViewParameter) == Texts::ContainerScreenName;
    }));
}

}  // namespace
