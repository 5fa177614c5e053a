// The secondary browser in its four modes on the simulation backend: presentation and closing, each
// mode's decisions and the moment its page is shown, the hand-over script, panels, connectivity and
// the header layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "services/ReachabilityHelper.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/flows/HostileLinks.h"
#include "tests/support/OwnProcess.h"
#include "web/ActivityIndicator.h"
#include "web/ChildBrowser.h"
#include "web/JsString.h"
#include "web/SystemLinkGate.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::PageOutcome;
using Platform::Sim::SimWorld;
using Views::ChildBrowser;
using Views::TessrinWkController;

class ChildBrowserFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation)");
        Program::Main(0, nullptr);
        world.RunUntilIdle();
    }

    TessrinWkController& Container() {
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }
    std::shared_ptr<ChildBrowser> Open(int mode, const std::string& url, const std::string& pageValue = "") {
        auto browser = Container().OpenChildBrowser(mode, url, pageValue, [this] { ++presentations; });
        world.RunUntilIdle();
        return browser;
    }
    std::vector<std::string> Journal(const ChildBrowser& browser) {
        return world.Web().JournalOf(*browser.WebView);
    }
    static bool Has(const std::vector<std::string>& journal, const std::string& entry) {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
    void SetOnline(bool online) {
        world.Connectivity().SetNetworkAccess(online ? Platform::ConnectivityService::kInternetAccess
                                                     : Platform::ConnectivityService::kNone);
        ReachabilityHelper::RaiseChanged({});
        world.RunUntilIdle();
    }
    std::string Base() { return AppDelegate::BaseUrl; }
    std::string Page(const std::string& path) { return AppDelegate::BaseUrl + "/portal/" + path; }

    SimWorld world;
    int presentations = 0;
};

TEST_F(ChildBrowserFlowTest, PlainModeSharesTheSessionShowsEveryPageAndClosesBackToThePortal) {
    const auto browser = Open(ChildBrowser::kPlainMode, Page("news"));

    EXPECT_EQ(presentations, 1);
    auto* navigation = Container().GetNavigationController();
    ASSERT_EQ(Container().PresentedViewController().get(), browser.get());
    EXPECT_EQ(browser->ModalPresentationStyle(), 0);
    ASSERT_NE(browser->WebView, nullptr);
    EXPECT_EQ(browser->WebView->Configuration(), TessrinWkController::SharedWebView->Configuration());
    EXPECT_EQ(browser->HeaderHeight, navigation->NavigationBar()->Frame().height);
    EXPECT_EQ(browser->WebView->Url(), Page("news"));
    EXPECT_EQ(browser->WebView->Alpha(), 1);
    EXPECT_EQ(Controls::ActivityIndicator::Current, nullptr);
    EXPECT_EQ(browser->WebView->CustomUserAgent(), "Mozilla/5.0 (Simulation) " + Texts::PhoneUserAgentSuffix);

    world.Web().ClickLink(*browser->WebView, Page("other"));
    world.RunUntilIdle();
    EXPECT_EQ(browser->WebView->Url(), Page("other"));

    const auto closeButton = browser->CloseButton;
    closeButton->Tap();
    world.RunUntilIdle();
    EXPECT_EQ(Container().PresentedViewController(), nullptr);
    EXPECT_EQ(closeButton->Superview(), nullptr);
    EXPECT_FALSE(browser->GetView()->Superview());
}

// Each page it allows writes the navigation type's name, as the main view's console lines do.
TEST_F(ChildBrowserFlowTest, AnAllowedNavigationWritesItsTypesName) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&](const std::string& line) { console.push_back(line); });
    const auto browser = Open(ChildBrowser::kPlainMode, Page("news"));
    world.Web().ClickLink(*browser->WebView, Page("other"));
    world.RunUntilIdle();
    world.Web().ReloadPage(*browser->WebView);
    world.RunUntilIdle();
    Platform::Console::SetSink({});

    std::vector<std::string> types;
    for (const auto& line : console) {
        if (line.starts_with(Texts::NavigationTypeLogPrefix)) {
            types.push_back(line.substr(Texts::NavigationTypeLogPrefix.size()));
        }
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Other", "LinkActivated", "Reload"}));
}

// However the browser's loading page ends, the overlay it put over the window goes with it; a request of
// the portal's own stays.
TEST_F(ChildBrowserFlowTest, TheOverlayFollowsTheBrowsersEndWhicheverWayItEnds) {
    using Controls::ActivityIndicator;
    const std::string slow = Page("news?m=/portal/browse/&x=documents/view");
    const struct {
        const char* name;
        PageOutcome held;
        std::function<void(ChildBrowser&)> end;
    } cases[] = {
        {"back to the portal", PageOutcome::HoldProvisional, [](ChildBrowser& b) { b.CloseButton->Tap(); }},
        {"back after the commit", PageOutcome::HoldCommitted, [](ChildBrowser& b) { b.CloseButton->Tap(); }},
        {"finished", PageOutcome::HoldProvisional,
         [this](ChildBrowser& b) { world.Web().FinishLoad(*b.WebView); }},
        {"failed", PageOutcome::HoldProvisional,
         [this](ChildBrowser& b) { world.Web().FailProvisional(*b.WebView, "offline"); }},
        {"failed after the commit", PageOutcome::HoldCommitted,
         [this](ChildBrowser& b) { world.Web().FailCommitted(*b.WebView, "reset"); }},
    };
    for (const bool portalLoading : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (portalLoading ? ", the portal loading too" : ""));
            if (portalLoading) {
                ActivityIndicator::Show();
            }
            world.Web().Page(slow).Ends(c.held);
            auto browser = Open(ChildBrowser::kPlainMode, slow);
            ASSERT_NE(ActivityIndicator::Current, nullptr);
            c.end(*browser);
            world.RunUntilIdle();
            if (portalLoading && std::string(c.name) != "finished") {
                EXPECT_EQ(ActivityIndicator::ShowCount, 1) << "the portal's own request went";
            } else {
                EXPECT_EQ(ActivityIndicator::Current, nullptr);
            }
            ActivityIndicator::Hide(true);
            if (Container().PresentedViewController()) {
                browser->Close();
            }
            world.RunUntilIdle();
            EXPECT_EQ(ActivityIndicator::Current, nullptr);
        }
    }
}

// Dismissed some other way than by its close button, a browser still loading gives the
// overlay back too; a redirect chain whose last page fails leaves nothing behind either.
TEST_F(ChildBrowserFlowTest, ABrowserDismissedOrFailingAfterSeveralLoadsLeavesNoOverlay) {
    using Controls::ActivityIndicator;
    world.Web().Page(Page("news")).Ends(PageOutcome::HoldProvisional);
    auto browser = Open(ChildBrowser::kPlainMode, Page("news"));
    ASSERT_NE(ActivityIndicator::Current, nullptr);
    Container().DismissViewController(false);
    world.RunUntilIdle();
    browser.reset();
    world.RunUntilIdle();
    EXPECT_EQ(ActivityIndicator::Current, nullptr);

    const std::string trigger = "http://127.0.0.1:18080" + Texts::RedirectTriggerText + "?next=1";
    world.Web().Page(UrlRules::ValueForHost(Base())).Ends(PageOutcome::HoldProvisional);
    browser = Open(ChildBrowser::kRedirectMode, trigger);
    ASSERT_NE(ActivityIndicator::Current, nullptr);
    world.Web().FailProvisional(*browser->WebView, "offline");
    world.RunUntilIdle();
    EXPECT_EQ(ActivityIndicator::Current, nullptr);
}

TEST_F(ChildBrowserFlowTest, RedirectModeLoadsTheTriggerItselfThenTheReturnPageAndShowsOnlyWhenDone) {
    const std::string trigger = "http://127.0.0.1:18080" + Texts::RedirectTriggerText + "?next=1";
    const std::string returnPage = UrlRules::ValueForHost(Base());
    world.Web().Page(returnPage).Ends(PageOutcome::HoldProvisional);

    const auto browser = Open(ChildBrowser::kRedirectMode, trigger);

    const auto journal = Journal(*browser);
    const auto at = [&](const std::string& entry) {
        return std::find(journal.begin(), journal.end(), entry) - journal.begin();
    };
    // Cancelled once, loaded by the delegate and allowed, then the return page.
    EXPECT_TRUE(Has(journal, "cancel " + trigger));
    EXPECT_TRUE(Has(journal, "allow " + trigger));
    EXPECT_LT(at("finish " + trigger), at("load " + returnPage));
    EXPECT_EQ(browser->WebView->Alpha(), 0);
    EXPECT_NE(Controls::ActivityIndicator::Current, nullptr);

    world.Web().FinishLoad(*browser->WebView);
    world.RunUntilIdle();
    EXPECT_EQ(browser->WebView->Alpha(), 1);
    EXPECT_EQ(Controls::ActivityIndicator::Current, nullptr);
}

TEST_F(ChildBrowserFlowTest, DocumentModeSitsInANavigationControllerWithAHiddenBar) {
    const auto browser = Open(ChildBrowser::kDocumentMode, Page("documents/list"));

    auto* presented = Container().PresentedViewController().get();
    auto* wrapper = dynamic_cast<Platform::NavigationController*>(presented);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->TopViewController().get(), browser.get());
    EXPECT_EQ(wrapper->ModalPresentationStyle(), 0);
    EXPECT_TRUE(wrapper->NavigationBarHidden());
    EXPECT_EQ(browser->WebView->Alpha(), 1);

    browser->Close();
    world.RunUntilIdle();
    EXPECT_EQ(Container().PresentedViewController(), nullptr);
}

TEST_F(ChildBrowserFlowTest, DocumentModeDecisions) {
    const auto browser = Open(ChildBrowser::kDocumentMode, Page("documents/list"));
    auto& web = *browser->WebView;
    const std::string external = Page("session/") + "documents/view/1";  // external wins over document
    const std::string plain = Page("orders/7");

    world.Web().ClickLink(web, external);
    world.Web().ClickLink(web, plain);
    world.RunUntilIdle();

    const auto journal = Journal(*browser);
    EXPECT_TRUE(Has(journal, "cancel " + external));
    EXPECT_EQ(world.App().OpenedUrls().back(), external);
    EXPECT_TRUE(Has(journal, "allow " + plain));
    EXPECT_EQ(web.Url(), plain);
}

// A page in the document mode hands its listed links to the system only through the gate: whatever the
// scheme or the text, nothing else reaches the system's handlers, nor loads in the browser.
TEST_F(ChildBrowserFlowTest, DocumentModeHandsTheSystemOnlyWhatTheGateAllows) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&console](const std::string& line) { console.push_back(line); });
    const auto browser = Open(ChildBrowser::kDocumentMode, Page("documents/list"));
    auto& web = *browser->WebView;
    for (const auto* listed : {&Texts::SecondListEntry1, &Texts::SecondListEntry2}) {
        for (const auto& url : Flows::HostileSystemLinks(*listed)) {
            SCOPED_TRACE(url);
            world.Web().ClickLink(web, url);
            world.RunUntilIdle();
            const auto journal = Journal(*browser);
            EXPECT_TRUE(Has(journal, "cancel " + url));
            EXPECT_FALSE(Has(journal, "allow " + url));
        }
    }
    EXPECT_TRUE(world.App().OpenedUrls().empty()) << world.App().OpenedUrls().front();
    EXPECT_TRUE(std::none_of(console.begin(), console.end(), [](const std::string& line) {
        return line.starts_with(SystemLinkGate::kRefusedPrefix) &&
               line.find(Flows::kHostileQueryValue) != std::string::npos;
    }));
    EXPECT_TRUE(std::any_of(console.begin(), console.end(), [](const std::string& line) {
        return line.starts_with(SystemLinkGate::kRefusedPrefix);
    }));

    const std::string mail = "mailto:support@tessrin.example?body=" + Texts::SecondListEntry2;
    world.Web().ClickLink(web, mail);
    world.RunUntilIdle();
    EXPECT_EQ(world.App().OpenedUrls(), std::vector<std::string>{mail});
    Platform::Console::SetSink({});
}

// In every mode a URL the app cannot read is cancelled, not loaded: the redirect mode could not look
// for its trigger in it.
TEST_F(ChildBrowserFlowTest, ANavigationTheAppCannotReadIsCancelledInEveryMode) {
    const std::string unreadable = "https://u:p%zz@127.0.0.1:18080" + Texts::RedirectTriggerText + "?next=1";
    for (const int mode : {ChildBrowser::kRedirectMode, ChildBrowser::kDocumentMode,
                           ChildBrowser::kHandOverMode, ChildBrowser::kPlainMode}) {
        SCOPED_TRACE(mode);
        const auto browser = Open(mode, Page("news"));
        const auto shown = browser->WebView->Url();
        const auto before = Journal(*browser).size();
        world.Web().ClickLink(*browser->WebView, unreadable);
        world.RunUntilIdle();
        auto journal = Journal(*browser);
        journal.erase(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "cancel " + unreadable), 1);
        EXPECT_FALSE(Has(journal, "allow " + unreadable));
        EXPECT_FALSE(Has(journal, "load " + unreadable));
        EXPECT_EQ(browser->WebView->Url(), shown);
        browser->Close();
        world.RunUntilIdle();
    }
    EXPECT_TRUE(world.App().OpenedUrls().empty());
}

TEST_F(ChildBrowserFlowTest, DocumentLinksBecomeDownloadsNamedByTheirKind) {
    struct Case {
        std::string path;
        std::optional<std::string> answer;
        std::string fileName;
    };
    const Case cases[] = {
        {"documents/view/1", std::nullopt, "document.pdf"},
        {"documents/typed/2", Texts::DocumentTypeAnswer8, "document.xlsx"},
        {"documents/typed/3", std::nullopt, "document.pdf"},
        {"documents/typed/4", "Excel", "document.pdf"},  // answers are case-sensitive
        {"documents/typed/documents/pdf/5", Texts::DocumentTypeAnswer3, "document.pdf"},  // text 5 wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto browser = Open(ChildBrowser::kDocumentMode, Page("documents/list"));
        world.Web().Page(Page("documents/list")).Answer(Texts::DocumentTypeScript, c.answer);
        const std::size_t before = world.Analytics().Events().size();
        const std::string url = "http://127.0.0.1:1/portal/" + c.path;  // nothing listens: the transfer fails
        world.Web().ClickLink(*browser->WebView, url);
        for (int i = 0; i < 200; ++i) {
            world.RunUntilIdle();
        }
        EXPECT_TRUE(Has(Journal(*browser), "cancel " + url));
        bool named = false;
        const auto& events = world.Analytics().Events();
        for (std::size_t i = before; i < events.size(); ++i) {
            if (events[i].name == Texts::ErrorEvent &&
                events[i]
                    .parameters->at(Texts::ErrorParameter)
                    .ends_with(Texts::DownloadErrorSeparator + c.fileName)) {
                named = true;
            }
        }
        EXPECT_TRUE(named);
        browser->Close();
        world.RunUntilIdle();
    }
    // A failed transfer shows the failure alert.
    const auto alerts = world.Alerts().Shown();
    EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(),
                            [](const auto& alert) { return alert->Title() == Texts::DownloadFailedTitle; }));
}

TEST_F(ChildBrowserFlowTest, HandOverScriptRunsOnceWithEscapedValuesAndShowsOnTheHandOverPage) {
    const std::string hostile = "\"); alert('x'); (\"</script>\n";
    const auto browser = Open(ChildBrowser::kHandOverMode, Base(), hostile);
    const std::string script = ChildBrowser::NavigationDelegate::HandOverScript(hostile);

    EXPECT_EQ(script, Texts::HandOverScriptPart1 + JsString::Literal(Base() + Texts::HandOverPath) +
                          Texts::HandOverScriptPart2 + JsString::Literal(hostile) +
                          Texts::HandOverScriptPart3);
    EXPECT_TRUE(Has(Journal(*browser), "eval " + script));
    EXPECT_EQ(browser->WebView->Alpha(), 0);  // the base URL is not the hand-over page

    world.Web().ClickLink(*browser->WebView, Base() + Texts::HandOverPath);
    world.RunUntilIdle();
    const auto journal = Journal(*browser);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "eval " + script), 1);
    EXPECT_EQ(browser->WebView->Alpha(), 1);
}

TEST_F(ChildBrowserFlowTest, PanelsAndNewWindows) {
    const auto browser = Open(ChildBrowser::kPlainMode, Page("news"));
    auto& web = *browser->WebView;

    const auto alert = world.Web().RunAlert(web, "Saved");
    world.RunUntilIdle();
    EXPECT_TRUE(alert->completed);  // the page goes on as soon as the alert is up
    auto* shown = dynamic_cast<Platform::AlertController*>(browser->PresentedViewController().get());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Message(), "Saved");
    ASSERT_EQ(shown->Actions().size(), 1u);
    EXPECT_EQ(shown->Actions()[0].title, Texts::AlertOkTitle);
    shown->TapAction(0);

    for (const bool ok : {true, false}) {
        const auto confirm = world.Web().RunConfirm(web, "Delete?");
        world.RunUntilIdle();
        EXPECT_FALSE(confirm->completed);
        auto* question = dynamic_cast<Platform::AlertController*>(browser->PresentedViewController().get());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->Actions()[1].title, Texts::ScanCloseTitle);
        // Through the backend's alert, as a user's tap arrives.
        question->Shown()->TapButton(ok ? 0 : 1);
        world.RunUntilIdle();
        EXPECT_EQ(confirm->confirmed, ok);
        EXPECT_EQ(browser->PresentedViewController(), nullptr);
    }

    const int created = world.Web().CreatedWebViews();
    const auto opened = world.Web().RequestNewWindow(web, Page("popup"));
    world.RunUntilIdle();
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(world.Web().CreatedWebViews(), created);
    EXPECT_EQ(web.Url(), Page("popup"));
}

TEST_F(ChildBrowserFlowTest, OfflineAtOpenAlertsThenLoadsTheStartUrlWhenTheNetworkReturns) {
    SetOnline(false);
    const std::size_t alertsBefore = world.Alerts().Shown().size();
    const auto browser = Open(ChildBrowser::kPlainMode, Page("news"));

    EXPECT_EQ(browser->WebView, nullptr);
    ASSERT_GT(world.Alerts().Shown().size(), alertsBefore);
    EXPECT_EQ(world.Alerts().Shown().back()->Title(), Texts::OfflineAlertTitle);

    SetOnline(true);
    ASSERT_NE(browser->WebView, nullptr);
    EXPECT_EQ(browser->WebView->Url(), Page("news"));
    world.Web().ClickLink(*browser->WebView, Page("elsewhere"));
    world.RunUntilIdle();

    SetOnline(true);  // no change: no reload
    EXPECT_EQ(browser->WebView->Url(), Page("elsewhere"));
    SetOnline(false);
    SetOnline(true);  // back again: the start URL, not the page it was on
    EXPECT_EQ(browser->WebView->Url(), Page("news"));
}

TEST_F(ChildBrowserFlowTest, HeaderLayoutScalesWithTheWindowAndCapsAt500Points) {
    struct Case {
        double width;
        double buttonWidth;
        double fontSize;
    };
    for (const auto& c : {Case{375, 125, 12}, Case{800, 125.0 / 375 * 500, 16}}) {
        world.SetWindowSize(c.width, 667);
        AppDelegate::Window->SetFrame({0, 0, c.width, 667});
        const auto browser = Open(ChildBrowser::kPlainMode, Page("news"));
        browser->ViewWillLayoutSubviews();
        const double h = browser->HeaderHeight;
        EXPECT_EQ(browser->HeaderBar->Frame().height, h);
        EXPECT_NEAR(browser->CloseButton->Frame().width, c.buttonWidth, 1e-9);
        EXPECT_NEAR(browser->CloseButton->Frame().y + browser->CloseButton->Frame().height / 2, h / 2, 1e-9);
        EXPECT_NEAR(browser->TitleLabel->GetFont().size, c.fontSize, 1e-9);
        const auto bar = browser->HeaderBar->Frame();
        EXPECT_EQ(browser->WebView->Frame().y, bar.y + bar.height);
        browser->Close();
        world.RunUntilIdle();
    }
}

}  // namespace
