// The web container launched through the program's entry point on the simulation backend: start-page
// decisions, the offline page, connectivity changes, the load timer, the last page and the user agent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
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

// Pages that finish, fail at once or are stopped on purpose later in the session: the timer of the
// first stops with the page, the second still meets the offline page, the third meets nothing.
TEST_F(WebContainerFlowTest, OnceThePortalIsReadyOnlyLoadsThatDoNotFinishMeetTheOfflinePage) {
    Launch();
    auto& container = Container();
    const std::string page = Texts::BaseUrlEnvironment0 + "/portal/orders/list";
    world.Web().ClickLink(WebView(), page);
    world.RunUntilIdle();
    EXPECT_EQ(container.LoadTimer, nullptr);
    world.AdvanceBy(300s);
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));

    const std::string stopped = Texts::BaseUrlEnvironment0 + "/portal/orders/stopped";
    world.Web().Page(stopped).Ends(PageOutcome::HoldProvisional);
    world.Web().ClickLink(WebView(), stopped);
    world.RunUntilIdle();
    ASSERT_NE(container.LoadTimer, nullptr);
    WebView().GetNavigationDelegate()->DidFailProvisionalNavigation(
        WebView(), Platform::Error("the load was stopped", "OperationCanceledException"));
    EXPECT_EQ(container.LoadTimer, nullptr);
    world.AdvanceBy(300s);
    EXPECT_FALSE(IsOfflinePage(Loads().back().url));

    const std::string refused = Texts::BaseUrlEnvironment0 + "/portal/orders/refused";
    world.Web().Page(refused).Ends(PageOutcome::FailProvisional, "Connection refused");
    world.Web().ClickLink(WebView(), refused);
    world.RunUntilIdle();
    world.AdvanceBy(120s);
    EXPECT_TRUE(IsOfflinePage(Loads().back().url));
}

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
