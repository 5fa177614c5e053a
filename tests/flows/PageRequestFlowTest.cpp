// Page requests on the simulation backend: the navigation decisions in their order, the request
// handler's steps, the dispatcher's rows with the camera permission, and a randomised run of many
// overlapping navigations in which every decision is answered exactly once.
#include <map>
#include <random>

#include "notifications/PushRegistrationManager.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "services/UserDefaultsHelper.h"
#include "tests/flows/HostileLinks.h"
#include "tests/flows/PortalFlowFixture.h"
#include "web/ActivityIndicator.h"
#include "web/ChildBrowser.h"
#include "web/JsString.h"
#include "web/MediaCredentialViewer.h"
#include "web/SystemLinkGate.h"
#include "web/UrlRules.h"

namespace {

using namespace Tessrin::IOS;
using Flows::PortalFlowFixture;
using Platform::NavigationType;
using Platform::Sim::PageOutcome;
using Tessrin::IOS::Views::ChildBrowser;
using Tessrin::IOS::Views::MediaCredentialViewer;

class PageRequestFlowTest : public PortalFlowFixture {
protected:
    // Ends what a test left waiting (a camera question, an alert, a transfer), so that no flow stays
    // suspended past the test: a coroutine that nothing will ever resume is never freed.
    void TearDown() override {
        for (int round = 0; round < 5; ++round) {
            if (Camera().OpenRequests() > 0) {
                Camera().AnswerRequests(false);
            }
            world.RunUntilIdle();
            const auto visible = world.Alerts().Visible();
            if (visible.empty() && Camera().OpenRequests() == 0) {
                break;
            }
            for (const auto& alert : visible) {
                alert->TapButton(0);
            }
            world.RunUntilIdle();
        }
        PortalFlowFixture::TearDown();
    }
    // Clicks a link on the current page and lets every step run.
    void Click(const std::string& url, NavigationType type = NavigationType::LinkActivated) {
        world.Web().ClickLink(WebView(), url, type);
        world.RunUntilIdle();
    }
    bool Cancelled(const std::string& url) { return JournalCount("cancel " + url) == 1; }
    int Probes() {
        const auto scripts = ScriptsEvaluated();
        return static_cast<int>(std::count(scripts.begin(), scripts.end(), Texts::RequestProbeScript));
    }
    bool Allowed(const std::string& url) { return JournalCount("allow " + url) == 1; }
    // Scans the dispatcher started, whether the engine came up or reported its failure.
    int ScansStarted() {
        const auto& events = world.Analytics().Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [](const auto& event) {
            if (event.name == Texts::ScanStartEventName) {
                return true;
            }
            return event.name == Texts::ErrorEvent && event.parameters &&
                   event.parameters->count(Texts::ErrorParameter) &&
                   event.parameters->at(Texts::ErrorParameter).rfind(Texts::ScanStartErrorPrefix, 0) == 0;
        }));
    }
    // The secondary browser on screen over the container (inside a navigation controller in document mode).
    std::shared_ptr<ChildBrowser> PresentedBrowser() {
        const auto presented = Container().PresentedViewController();
        if (const auto browser = std::dynamic_pointer_cast<ChildBrowser>(presented)) {
            return browser;
        }
        if (const auto navigation = std::dynamic_pointer_cast<Platform::NavigationController>(presented)) {
            return std::dynamic_pointer_cast<ChildBrowser>(navigation->TopViewController());
        }
        return nullptr;
    }
    void CloseBrowser() {
        if (Container().PresentedViewController()) {
            Container().DismissViewController(false);
            world.RunUntilIdle();
        }
    }
    bool ViewerShown() {
        const auto navigation = Container().GetNavigationController();
        return navigation &&
               std::dynamic_pointer_cast<MediaCredentialViewer>(navigation->TopViewController());
    }
};

// --- Decisions.

TEST_F(PageRequestFlowTest, DecisionsFollowTheirOrderAndTheFirstMatchWins) {
    Launch();
    struct Row {
        std::string url;
        bool allowed;
        bool probed;  // went through the request handler
        const char* why;
    };
    const std::vector<Row> rows = {
        {"tessrin://scancode", false, true, "scan request"},
        {Portal("handover/scanbatch:a:b"), false, true, "scan wins over the hand-over page"},
        {Texts::SystemLinkText1, false, false, "system link, whole URL"},
        {Texts::SystemLinkText1 + "?x", true, false, "only contains a system link"},
        {Portal("documents/download/7?kind=pdf"), false, true, "document request"},
        {Portal("documents/download/7"), true, false, "document text without the kind"},
        {Portal("legacy/page"), false, true,
         "portal redirect (its replacement page starts through the handler)"},
        {Portal("orders/1"), true, false, "anything else"},
    };
    for (const auto& row : rows) {
        const int probesBefore = Probes();
        const auto journalBefore = world.Web().Journal().size();
        world.Web().ClickLink(WebView(), row.url);
        world.RunUntilIdle();
        const auto after = world.Web().Journal();
        const bool allowed =
            std::find(after.begin() + journalBefore, after.end(), "allow " + row.url) != after.end();
        const bool cancelled =
            std::find(after.begin() + journalBefore, after.end(), "cancel " + row.url) != after.end();
        EXPECT_EQ(allowed, row.allowed) << row.why;
        EXPECT_NE(allowed, cancelled) << row.why << ": answered once, one way";
        if (!row.allowed) {
            EXPECT_EQ(Probes() > probesBefore, row.probed) << row.why;
        }
    }
    EXPECT_EQ(world.App().OpenedUrls(), std::vector<std::string>{Texts::SystemLinkText1});
    // The redirect loaded the portal page instead.
    EXPECT_EQ(JournalCount("load " + Portal(Texts::PortalRedirectPath)), 1);
}

// A URL the engine took but the app cannot read could be a download or a link for the system: the app
// cannot tell, so it is cancelled, by a link, a form or a new window, never loaded in the page. A data
// URL, which the app reads by its bytes, is not refused for a space.
TEST_F(PageRequestFlowTest, ANavigationTheAppCannotReadIsCancelledNotLoaded) {
    Launch();
    const auto shown = WebView().Url();
    const std::vector<std::string> unreadable = {
        "https://u:p%zz@127.0.0.1:18080/portal/x.pdf",  // a bad escape in the user information
        "https://maps$.example/route",                  // a host the app refuses
        "not a url",
    };
    for (const auto& url : unreadable) {
        Click(url);
        world.Web().SubmitForm(WebView(), url, "a=1");
        world.Web().RequestNewWindow(WebView(), url);
        world.RunUntilIdle();
        EXPECT_EQ(JournalCount("cancel " + url), 2) << url;
        EXPECT_EQ(JournalCount("cancel-new-window " + url), 1) << url;
        EXPECT_EQ(JournalCount("allow " + url) + JournalCount("allow-new-window " + url), 0) << url;
        EXPECT_EQ(WebView().Url(), shown) << url;
    }
    EXPECT_TRUE(world.App().OpenedUrls().empty());
    EXPECT_EQ(ConsoleLinesStartingWith(Texts::DecideFailedLogPrefix + UrlRules::kUnreadableReason), 9);

    const std::string data = "data:text/plain,two words";
    Click(data);
    EXPECT_TRUE(Allowed(data));
    EXPECT_TRUE(ViewerShown());
}

// Both ways the main view hands a URL to the system pass the gate: a configured system link (set here
// to each hostile text, as a deployment's texts could) and a page request classified for the system.
// Nothing else reaches the system, and the refusals' lines hold no query.
TEST_F(PageRequestFlowTest, OnlyLinksTheGateAllowsReachTheSystemFromTheMainView) {
    Launch();
    const auto delegate =
        std::dynamic_pointer_cast<Controller::NavigationDelegate>(WebView().GetNavigationDelegate());
    ASSERT_NE(delegate, nullptr);
    delegate->SystemLinkTexts = Flows::HostileSystemLinks("/portal/system/");
    for (const auto& url : delegate->SystemLinkTexts) {
        Click(url);
        EXPECT_EQ(JournalCount("allow " + url), 0) << url;
    }
    for (const auto& url : Flows::HostileSystemLinks(Texts::ExternalLink16)) {
        Click(url);
        bool handled = true;
        bool indicator = true;
        Controller::RequestUrl = url;
        Container().DispatchPageRequest(WebView(), handled, indicator, Platform::TextUtil::ToLowerAscii(url));
        world.RunUntilIdle();
    }
    EXPECT_TRUE(world.App().OpenedUrls().empty()) << world.App().OpenedUrls().front();
    EXPECT_GT(ConsoleLinesStartingWith(SystemLinkGate::kRefusedPrefix), 0);
    EXPECT_TRUE(std::none_of(console.begin(), console.end(), [](const std::string& line) {
        return line.starts_with(SystemLinkGate::kRefusedPrefix) &&
               line.find(Flows::kHostileQueryValue) != std::string::npos;
    }));

    delegate->SystemLinkTexts = {Texts::SystemLinkText1, Texts::SystemLinkText2};
    Click(Texts::SystemLinkText2);
    Click("https://maps.example/route?to=b");
    EXPECT_EQ(world.App().OpenedUrls(),
              (std::vector<std::string>{Texts::SystemLinkText2, "https://maps.example/route?to=b"}));
}

TEST_F(PageRequestFlowTest, AScanRequestIsCancelledOnlyAfterTheHandlerHasFinished) {
    Launch();
    world.Web().Page(Portal("home")).Answer(Texts::RequestProbeScript, "complete");
    Camera().SetAuthorizationStatus(Platform::CameraAuthorization::kAuthorized);
    world.Web().ClickLink(WebView(), "tessrin://scancode");
    // The probe is still on its way: no answer yet.
    EXPECT_EQ(JournalCount("cancel tessrin://scancode"), 0);
    world.RunUntilIdle();
    EXPECT_TRUE(Cancelled("tessrin://scancode"));
    EXPECT_EQ(Controller::ScanKind, Texts::ScanKindText1);
    EXPECT_EQ(ScansStarted(), 1);
}

TEST_F(PageRequestFlowTest, AFailingDecisionIsCancelledOnceAndLogged) {
    Launch();
    world.Web().Fail(Texts::RequestProbeScript);
    Click("tessrin://scancode");
    EXPECT_TRUE(Cancelled("tessrin://scancode"));
    EXPECT_EQ(ConsoleLinesStartingWith(Texts::DecideFailedLogPrefix), 1);
    EXPECT_EQ(ConsoleLinesStartingWith("Navigation decision dropped"), 0);

    // A hand-over page whose value script fails is cancelled too (fail closed), not loaded.
    world.Web().Fail(Texts::HandOverValueScript);
    Click(Portal("handover/x"));
    EXPECT_TRUE(Cancelled(Portal("handover/x")));
    EXPECT_EQ(ConsoleLinesStartingWith(Texts::DecideFailedLogPrefix), 2);
}

TEST_F(PageRequestFlowTest, TheHandOverPageOpensTheSecondaryBrowserWithThePageValue) {
    Launch();
    world.Web().Answer(Texts::HandOverValueScript, "v-42");
    Click(Portal("handover/x"));
    EXPECT_TRUE(Cancelled(Portal("handover/x")));
    const auto browser = PresentedBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Mode, ChildBrowser::kHandOverMode);
    EXPECT_EQ(browser->StartUrl, AppDelegate::BaseUrl);
    EXPECT_EQ(browser->PageValue, "v-42");
}

TEST_F(PageRequestFlowTest, AReloadIsLoggedAndThenDecidedLikeAnyOtherNavigation) {
    Launch();
    world.Web().ReloadPage(WebView());
    world.RunUntilIdle();
    EXPECT_EQ(ConsoleLinesStartingWith(Texts::ReloadLogText), 1);
    EXPECT_EQ(JournalCount("allow " + *WebView().Url()), 2);
}

TEST_F(PageRequestFlowTest, ANewWindowRequestIsAllowedAndLoadsOnceInTheSameWebView) {
    Launch();
    const std::string target = Portal("messages/3");
    const auto created = world.Web().RequestNewWindow(WebView(), target);
    world.RunUntilIdle();
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(JournalCount("load " + target), 1);
    EXPECT_EQ(WebView().Url(), target);
}

TEST_F(PageRequestFlowTest, AStartTheHandlerRejectsIsStoppedAndShowsNoIndicator) {
    Launch();
    Controls::ActivityIndicator::Hide(true);
    world.RunUntilIdle();
    const std::string callback = Texts::PageCallbackUrlPrefix + "done";
    Click(callback);
    EXPECT_TRUE(Allowed(callback));
    EXPECT_EQ(JournalCount("stop"), 1);
    EXPECT_EQ(Controls::ActivityIndicator::ShowCount, 0);
    EXPECT_TRUE(Evaluated(Texts::PageCallbackScriptPrefix + JsString::Literal(callback) +
                          Texts::PageCallbackScriptSuffix));
}

TEST_F(PageRequestFlowTest, FailedNavigationsLeaveTheIndicatorHidden) {
    Launch();
    for (const auto outcome : {PageOutcome::FailProvisional, PageOutcome::FailCommitted}) {
        const std::string url = Portal(outcome == PageOutcome::FailProvisional ? "orders/p" : "orders/c");
        world.Web().Page(url).Ends(outcome);
        Controls::ActivityIndicator::Show();
        Click(url);
        EXPECT_EQ(Controls::ActivityIndicator::ShowCount, 0);
    }
}

TEST_F(PageRequestFlowTest, AlertAndConfirmPanelsBecomeNativeAlerts) {
    Launch();
    const auto alert = world.Web().RunAlert(WebView(), "Saved");
    // The page goes on as soon as the alert is on screen.
    EXPECT_TRUE(alert->completed);
    ASSERT_EQ(world.Alerts().Visible().size(), 1u);
    EXPECT_EQ(world.Alerts().Visible()[0]->Message(), "Saved");
    world.Alerts().Visible()[0]->TapButton(0);

    for (const auto& [button, expected] : std::map<int, bool>{{0, true}, {1, false}}) {
        const auto confirm = world.Web().RunConfirm(WebView(), "Delete?");
        EXPECT_FALSE(confirm->completed);
        auto shown = world.Alerts().Visible();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->ButtonTitles(),
                  (std::vector<std::string>{Texts::AlertOkTitle, Texts::ScanCloseTitle}));
        shown[0]->TapButton(button);
        EXPECT_EQ(confirm->confirmed, expected);
        EXPECT_EQ(Container().PresentedViewController(), nullptr);
    }
}

// --- The request handler.

TEST_F(PageRequestFlowTest, SecondaryBrowserAndDocumentRequestsEndTheHandlerWithFalse) {
    Launch();
    struct Row {
        std::string url;
        int mode;  // -1: the document viewer
    };
    const std::vector<Row> rows = {
        {Portal("BROWSE/x") + Texts::DocumentModeUrlText, ChildBrowser::kPlainMode},
        {Portal("viewer/doc"), ChildBrowser::kDocumentMode},
        {Portal("redirect/out"), ChildBrowser::kRedirectMode},
        {"data:application/pdf;base64,AAAA", -1},
    };
    for (const auto& row : rows) {
        Controller::ScanKind = "unchanged";
        EXPECT_FALSE(Handle(row.url)) << row.url;
        if (row.mode < 0) {
            EXPECT_TRUE(ViewerShown()) << row.url;
        } else {
            const auto browser = PresentedBrowser();
            ASSERT_NE(browser, nullptr) << row.url;
            EXPECT_EQ(browser->Mode, row.mode) << row.url;
            EXPECT_EQ(browser->StartUrl, row.url);
            CloseBrowser();
        }
        EXPECT_EQ(Controller::ScanKind, "unchanged") << "no later step ran for " << row.url;
    }
    Container().GetNavigationController()->PopViewController(false);
    world.RunUntilIdle();
    // Only at the start is it a data URL.
    EXPECT_TRUE(Handle(Portal("orders/?x=data:1")));
    EXPECT_FALSE(ViewerShown());
}

TEST_F(PageRequestFlowTest, TheLastPageIsRestoredOncePerController) {
    Launch();
    world.Defaults().SetString(Texts::LastPageKey, Portal("orders/7"));
    AppDelegate::PendingUrl = "";
    EXPECT_TRUE(Handle(Portal("restore-last")));
    EXPECT_EQ(AppDelegate::PendingUrl, Portal("orders/7"));
    EXPECT_TRUE(Container().LastPageRestored);
    AppDelegate::PendingUrl = "";
    Handle(Portal("restore-last"));
    EXPECT_EQ(AppDelegate::PendingUrl, "") << "the second request is not a restore";
}

TEST_F(PageRequestFlowTest, TheOfflinePageIsLeftOnlyWhenConnected) {
    Launch();
    Click(Portal("orders/1"));
    Click(Portal("orders/2"));
    Controller::IsConnected = false;
    EXPECT_TRUE(Handle("file:///app/offline.html"));
    EXPECT_EQ(WebView().Url(), Portal("orders/2"));
    Controller::IsConnected = true;
    EXPECT_TRUE(Handle("file:///app/offline.html"));
    EXPECT_GE(JournalCount("decide 2 " + Portal("orders/1")), 1);
    EXPECT_EQ(WebView().Url(), Portal("orders/1"));
}

TEST_F(PageRequestFlowTest, SignOutPagesClearTheStoredValuesAndVerificationPagesKeepTheLaunchImage) {
    Launch();
    auto& defaults = world.Defaults();
    for (const auto* key :
         {&PushRegistrationManager::StartModeKey(), &PushRegistrationManager::EncryptedValueKey(),
          &PushRegistrationManager::SecondValueKey()}) {
        defaults.SetString(*key, "x");
    }
    Handle(Portal(Texts::PagePathF));
    for (const auto* key :
         {&PushRegistrationManager::StartModeKey(), &PushRegistrationManager::EncryptedValueKey(),
          &PushRegistrationManager::SecondValueKey()}) {
        EXPECT_EQ(UserDefaultsHelper::GetString(*key), "") << *key;
    }

    UserDefaultsHelper::SaveString("stored", PushRegistrationManager::EncryptedValueKey());
    Controller::LaunchOverlay->SetHidden(true);
    Handle(Portal(Texts::PagePathC), NavigationType::BackForward);
    EXPECT_FALSE(Controller::LaunchOverlay->Hidden());
}

TEST_F(PageRequestFlowTest, ScanMarkersSetTheScanStateOnlyForLinksAndOther) {
    Launch();
    struct Row {
        std::string url;
        NavigationType type;
        std::string kind;
        std::string parameter;
        std::string segment;
    };
    const std::vector<Row> rows = {
        {"tessrin:SCANBATCH:field7", NavigationType::LinkActivated, Texts::ScanKindText2, "field7", "seg0"},
        {"tessrin:scanbatch", NavigationType::Other, Texts::ScanKindText2, "", "seg0"},
        {"tessrin://scancode", NavigationType::LinkActivated, Texts::ScanKindText1, "keep", "seg0"},
        {"tessrin://scan/scanfield-name", NavigationType::LinkActivated, Texts::ScanKindText3, "keep",
         "scanfield-name"},
        {Portal("orders/1"), NavigationType::LinkActivated, "", "keep", ""},
        {"tessrin://scancode", NavigationType::BackForward, "before", "keep", "seg0"},
        {"tessrin://scancode", NavigationType::Reload, "before", "keep", "seg0"},
        {"tessrin://scancode", NavigationType::FormSubmitted, "before", "keep", "seg0"},
    };
    for (const auto& row : rows) {
        Controller::ScanKind = "before";
        Container().ScanParameter = "keep";
        Container().ScanPathSegment = "seg0";
        Handle(row.url, row.type);
        EXPECT_EQ(Controller::ScanKind, row.kind) << row.url;
        EXPECT_EQ(Container().ScanParameter, row.parameter) << row.url;
        EXPECT_EQ(Container().ScanPathSegment, row.segment) << row.url;
    }
}

TEST_F(PageRequestFlowTest, WhileTheOfflinePageShowsALinkLoadsTheStartPageInstead) {
    Launch();
    Controller::OfflinePageShown = 1;
    const auto loads = WebView().Loads().size();
    EXPECT_TRUE(Handle("tessrin://scancode"));
    EXPECT_EQ(ScansStarted(), 0);
    EXPECT_GT(WebView().Loads().size(), loads);
}

TEST_F(PageRequestFlowTest, AReadyPageIsRevealedAndTheNextRequestOnlyClearsTheReveal) {
    Launch();
    Controller::LaunchOverlay->SetHidden(false);
    Container().OverlayRevealed = false;
    Handle(Portal("home"));
    EXPECT_TRUE(Controller::LaunchOverlay->Hidden());
    EXPECT_TRUE(Container().OverlayRevealed);
    Controller::LaunchOverlay->SetHidden(false);
    Handle(Portal("home"));
    EXPECT_FALSE(Container().OverlayRevealed);
    EXPECT_FALSE(Controller::LaunchOverlay->Hidden()) << "the reveal test was skipped";
}

TEST_F(PageRequestFlowTest, AHandlerWhosePageGivesNoProbeValueFails) {
    Launch();
    world.Web().Answer(Texts::RequestProbeScript, std::nullopt);
    const auto task = Container().HandlePageRequestAsync(WebView(), {.url = Portal("orders/1")}, 0);
    world.RunUntilIdle();
    EXPECT_TRUE(task.IsFaulted());
}

// --- The dispatcher.

TEST_F(PageRequestFlowTest, DispatcherRowsSetHandledAndActOnTheCode) {
    Launch();
    Camera().SetAuthorizationStatus(Platform::CameraAuthorization::kAuthorized);
    struct Row {
        std::string url;
        bool handled;
    };
    const std::vector<Row> rows = {
        {Portal("x#return-a"), true},
        {Portal("scan/return-b"), true},
        {"tessrin://scancode", false},
        {Portal("reports/export?y=1"), false},
        {"https://maps.example/route", false},
        {Portal("keepalive"), true},
        // Not read, not routed: the page must not load it either.
        {"not a url", false},
        {"https://u:p%zz@127.0.0.1:18080/portal/x.pdf", false},
    };
    for (const auto& row : rows) {
        bool handled = true;
        bool indicator = true;
        Controller::RequestUrl = row.url;
        Container().DispatchPageRequest(WebView(), handled, indicator,
                                        Platform::TextUtil::ToLowerAscii(row.url));
        EXPECT_EQ(handled, row.handled) << row.url;
    }
    EXPECT_EQ(Controller::ScanResultUrl, "") << "the B marker cleared the A result";
    EXPECT_EQ(Controller::ScanResultFallbackUrl, AppDelegate::BaseUrl + Texts::ReturnPagePathB);
    EXPECT_EQ(world.App().OpenedUrls(), std::vector<std::string>{"https://maps.example/route"});
    EXPECT_NE(Controller::DownloadUrl.find("reports/export"), std::string::npos);
    EXPECT_EQ(ScansStarted(), 1);

    bool handled = true;
    bool indicator = true;
    Container().DispatchPageRequest(WebView(), handled, indicator, Portal("x#return-a"));
    EXPECT_EQ(Controller::ScanResultUrl, AppDelegate::BaseUrl + Texts::ReturnPagePathA);
    EXPECT_EQ(Controller::ScanResultFallbackUrl, "");
}

// A query download starts the page's two scripts as soon as both its markers match, before its file-name
// parameter is looked up: a link without that parameter still gets their effect, and downloads nothing.
TEST_F(PageRequestFlowTest, AQueryDownloadRunsItsScriptsBeforeItsFileNameIsLookedUp) {
    Launch();
    const struct {
        std::string url;
        bool named;
    } rows[] = {{Portal("attachments/file.pdf?olddocname=1"), false},
                {Portal("attachments/contract.pdf?docname=signed.pdf"), true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        Controller::DownloadFileName.clear();
        const auto before = world.Web().Evaluations().size();
        Click(row.url);
        const auto scripts = world.Web().EvaluatedScripts(before);
        for (const auto* script : {&Texts::QueryDownloadScript1, &Texts::QueryDownloadScript2}) {
            EXPECT_EQ(std::count(scripts.begin(), scripts.end(), *script), 1) << *script;
        }
        EXPECT_EQ(!Controller::DownloadFileName.empty(), row.named) << Controller::DownloadFileName;
    }
}

TEST_F(PageRequestFlowTest, CameraPermissionDecidesBetweenTheScanAndAnAlert) {
    Launch();
    using Camera_ = Platform::CameraAuthorization;
    auto dispatchScan = [&] {
        bool handled = true;
        bool indicator = true;
        Controller::RequestUrl = "tessrin://scancode";
        Container().DispatchPageRequest(WebView(), handled, indicator, "tessrin://scancode");
        world.RunUntilIdle();
    };
    // No camera the app may use: the user is told, and there is nothing to allow in the settings.
    Camera().SetAuthorizationStatus(Camera_::kRestricted);
    dispatchScan();
    EXPECT_EQ(ScansStarted(), 0);
    ASSERT_EQ(world.Alerts().Visible().size(), 1u) << "a scan without a camera says nothing";
    const auto noCamera = world.Alerts().Visible()[0];
    EXPECT_EQ(noCamera->Title(), Texts::NoCameraAlertTitle);
    EXPECT_EQ(noCamera->Message(), Texts::NoCameraAlertMessage);
    EXPECT_EQ(noCamera->ButtonTitles(), std::vector<std::string>{Texts::NoCameraAlertButton});
    EXPECT_TRUE(HasEvent(Texts::ScanEventName, Texts::NoCameraAlertValue));
    EXPECT_TRUE(noCamera->Close()) << "Escape does not close it";
    world.RunUntilIdle();
    EXPECT_TRUE(world.Alerts().Visible().empty());
    EXPECT_TRUE(world.App().OpenedUrls().empty());

    Camera().SetAuthorizationStatus(Camera_::kNotDetermined);
    dispatchScan();
    // The main loop went on while the user was asked: nothing blocked it.
    EXPECT_EQ(Camera().OpenRequests(), 1u);
    Camera().AnswerRequests(true);
    world.RunUntilIdle();
    EXPECT_EQ(ScansStarted(), 1);
    EXPECT_TRUE(world.Alerts().Visible().empty());

    Camera().SetAuthorizationStatus(Camera_::kNotDetermined);
    dispatchScan();
    Camera().AnswerRequests(false);
    world.RunUntilIdle();
    ASSERT_EQ(world.Alerts().Visible().size(), 1u);
    EXPECT_EQ(world.Alerts().Visible()[0]->Title(), Texts::CameraAccessAlertTitle);
    world.Alerts().Visible()[0]->TapButton(0);
    world.RunUntilIdle();
    EXPECT_TRUE(world.App().OpenedUrls().empty());

    dispatchScan();  // now denied
    ASSERT_EQ(world.Alerts().Visible().size(), 1u);
    world.Alerts().Visible()[0]->TapButton(1);
    world.RunUntilIdle();
    EXPECT_EQ(world.App().OpenedUrls(),
              std::vector<std::string>{Platform::Application::kOpenSettingsUrlString});
    EXPECT_TRUE(HasEvent(Texts::ScanEventName, Texts::CameraAccessAlertValue));
    EXPECT_EQ(ScansStarted(), 1);
}

TEST_F(PageRequestFlowTest, ThePermissionAlertUsesItsOwnTexts) {
    Launch();
    Platform::Spawn(Container().ShowPermissionAlert());
    ASSERT_EQ(world.Alerts().Visible().size(), 1u);
    EXPECT_EQ(world.Alerts().Visible()[0]->Title(), Texts::PermissionAlertTitle);
    EXPECT_TRUE(HasEvent(Texts::PermissionAlertEvent, Texts::PermissionAlertValue));
}

// --- Every decision answered exactly once.

TEST_F(PageRequestFlowTest, ThousandsOfOverlappingNavigationsAreEachAnsweredExactlyOnce) {
    Launch();
    Camera().SetAuthorizationStatus(Platform::CameraAuthorization::kDenied);
    world.Web().Answer(Texts::HandOverValueScript, "v");
    std::mt19937 random(20261217);
    const std::vector<std::string> urls = {
        "tessrin://scancode",
        Portal("orders/1"),
        Portal("documents/download/a.pdf?kind=pdf"),
        Texts::SystemLinkText2,
        Portal("legacy/x"),
        Portal("handover/1"),
        Portal("home"),
        Texts::PageCallbackUrlPrefix + "v",
        Portal("browse/x"),
        "tessrin:scanbatch:a:b",
        Portal("restore-last"),
        "https://maps.example/a",
    };
    const std::vector<NavigationType> types = {NavigationType::LinkActivated,   NavigationType::FormSubmitted,
                                               NavigationType::BackForward,     NavigationType::Reload,
                                               NavigationType::FormResubmitted, NavigationType::Other};
    for (int i = 0; i < 3000; ++i) {
        const auto& url = urls[random() % urls.size()];
        switch (random() % 4) {
            case 0:
                world.Web().SwipeBack(WebView());
                break;
            case 1:
                world.Web().SubmitForm(WebView(), url, "a=1");
                break;
            case 2:
                (void)world.Web().RequestNewWindow(WebView(), url);
                break;
            default:
                world.Web().ClickLink(WebView(), url, types[random() % types.size()]);
                break;
        }
        // Only now and then does the loop run, so probes and pages overlap with later navigations.
        if (random() % 3 == 0) {
            world.RunUntilIdle();
        }
        while (!world.Alerts().Visible().empty()) {
            world.Alerts().Visible()[0]->TapButton(0);
        }
    }
    world.RunUntilIdle();
    int decisions = 0;
    int answers = 0;
    const auto startsWith = [](const std::string& entry, const char* prefix) {
        return entry.rfind(prefix, 0) == 0;
    };
    for (const auto& entry : world.Web().Journal()) {
        decisions += startsWith(entry, "decide") ? 1 : 0;
        answers += startsWith(entry, "allow") || startsWith(entry, "cancel") ? 1 : 0;
    }
    EXPECT_GT(decisions, 3000);
    EXPECT_EQ(answers, decisions);
    EXPECT_EQ(ConsoleLinesStartingWith("Navigation decision dropped"), 0);
}

}  // namespace
