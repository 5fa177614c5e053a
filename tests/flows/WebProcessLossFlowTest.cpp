// Web views whose web content process ends (a crash, a kill): the page comes back by itself; a process
// lost again soon after ends on the offline page (portal) or closes the view (secondary browser, viewer).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "tests/flows/PortalFlowFixture.h"
#include "web/ChildBrowser.h"
#include "web/MediaCredentialViewer.h"
#include "web/TessrinWkController.h"
#include "web/WebProcessRecovery.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::PageOutcome;
using Views::ChildBrowser;
using Views::MediaCredentialViewer;
using Views::WebProcessRecovery;

constexpr auto kSettled = WebProcessRecovery::kSettled;

class WebProcessLossFlowTest : public Flows::PortalFlowFixture {
protected:
    int Count(const Platform::WebView& webView, const std::string& entry) {
        const auto journal = world.Web().JournalOf(webView);
        return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
    }
    void EndProcess(Platform::WebView& webView) {
        world.Web().EndWebProcess(webView);
        world.RunUntilIdle();
    }
    bool OnOfflinePage() {
        return WebView().Url().value_or("").find(Texts::OfflinePageUrlText) != std::string::npos;
    }
    // The portal is usable: a link on it loads.
    void ExpectLinkLoads(Platform::WebView& webView, const std::string& url) {
        world.Web().ClickLink(webView, url);
        world.RunUntilIdle();
        EXPECT_EQ(webView.Url(), url);
        EXPECT_EQ(Count(webView, "finish " + url), 1) << url;
    }
    Platform::NavigationController& Navigation() { return *Container().GetNavigationController(); }
};

// The platform's own default, as on the phone: a delegate that does not take the end, or no delegate,
// gets the page loaded again.
TEST_F(WebProcessLossFlowTest, WithoutTheAppsHandlingTheEngineLoadsThePageAgain) {
    const auto plain = std::make_shared<Platform::NavigationDelegate>();
    for (const auto& delegate : {plain, std::shared_ptr<Platform::NavigationDelegate>()}) {
        const std::string url = std::string("https://elsewhere.example/") + (delegate ? "plain" : "none");
        Platform::WebView view({0, 0, 320, 480}, nullptr);
        view.SetNavigationDelegate(delegate);
        view.LoadRequest({.url = url});
        world.RunUntilIdle();
        EndProcess(view);
        EXPECT_EQ(Count(view, "finish " + url), 2) << url;
    }
}

TEST_F(WebProcessLossFlowTest, ThePortalPageComesBackAndTheNextLinkLoads) {
    Launch();
    const std::string page = Portal("orders");
    ExpectLinkLoads(WebView(), page);

    EndProcess(WebView());
    EXPECT_EQ(WebView().Url(), page);
    EXPECT_EQ(Count(WebView(), "finish " + page), 2) << "the page did not come back";
    EXPECT_FALSE(OnOfflinePage());
    ExpectLinkLoads(WebView(), Portal("news"));

    // Lost again once a page has stayed long enough: a new loss, the page comes back again.
    world.AdvanceBy(kSettled);
    EndProcess(WebView());
    EXPECT_EQ(Count(WebView(), "finish " + Portal("news")), 2);
    EXPECT_FALSE(OnOfflinePage());
}

// The page came back and its process ended again soon after, or the page never came back (a process
// that dies at once): the offline page, which returns to the page lost once the portal answers. Its own
// process ending as well leaves it alone: nothing keeps loading.
class PortalPageLostAgainTest : public WebProcessLossFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PortalPageLostAgainTest, EndsOnTheOfflinePageReturningToIt) {
    const bool cameBack = GetParam();
    Launch();
    const std::string page = Portal("orders");
    ExpectLinkLoads(WebView(), page);
    if (!cameBack) {
        // The reload starts, and the process goes before the page is back.
        world.Web().Page(page).Ends(PageOutcome::HoldProvisional);
    }
    EndProcess(WebView());
    EXPECT_EQ(Count(WebView(), "finish " + page), cameBack ? 2 : 1);
    world.AdvanceBy(kSettled - std::chrono::seconds(1));
    EXPECT_FALSE(OnOfflinePage());

    EndProcess(WebView());
    ASSERT_TRUE(OnOfflinePage()) << WebView().Url().value_or("");
    EXPECT_NE(WebView().Loads().back().url.find("?home=http%3A%2F%2F"), std::string::npos);
    EXPECT_NE(WebView().Loads().back().url.find("%2Fportal%2Forders"), std::string::npos);
    EXPECT_TRUE(HasEvent(Texts::ConnectivityEventName, Texts::OfflinePageEventValue));
    EXPECT_EQ(ConsoleLinesStartingWith(Texts::LostPageGivenUpLogText), 1);

    const auto loads = WebView().Loads().size();
    EndProcess(WebView());
    world.AdvanceBy(kSettled);
    EXPECT_EQ(WebView().Loads().size(), loads);
    EXPECT_EQ(ConsoleLinesStartingWith(Texts::LostPageGivenUpLogText), 1);
}

INSTANTIATE_TEST_SUITE_P(Both, PortalPageLostAgainTest, ::testing::Bool());

TEST_F(WebProcessLossFlowTest, ASecondaryBrowserLostAgainClosesAndThePortalStaysUsable) {
    Launch();
    const auto browser = Container().OpenChildBrowser(ChildBrowser::kPlainMode, Portal("help"));
    world.RunUntilIdle();
    ASSERT_TRUE(browser->IsShown());

    EndProcess(*browser->WebView);
    EXPECT_EQ(Count(*browser->WebView, "finish " + Portal("help")), 2);
    EXPECT_TRUE(browser->IsShown());

    EndProcess(*browser->WebView);
    EXPECT_FALSE(browser->IsShown());
    EXPECT_EQ(Container().PresentedViewController(), nullptr);
    EXPECT_FALSE(OnOfflinePage());
    ExpectLinkLoads(WebView(), Portal("news"));
}

TEST_F(WebProcessLossFlowTest, AViewerLostAgainClosesAndThePortalStaysUsable) {
    Launch();
    Controller::RequestUrl = Portal("documents/view/9");
    Container().ShowDocument(false);
    world.RunUntilIdle();
    const auto viewer = std::dynamic_pointer_cast<MediaCredentialViewer>(Navigation().TopViewController());
    ASSERT_NE(viewer, nullptr);

    EndProcess(*viewer->WebView);
    EXPECT_EQ(Count(*viewer->WebView, "finish " + Portal("documents/view/9")), 2);
    EXPECT_EQ(Navigation().TopViewController(), viewer);

    EndProcess(*viewer->WebView);
    EXPECT_EQ(Navigation().ViewControllers().size(), 1u);
    EXPECT_FALSE(OnOfflinePage());
    ExpectLinkLoads(WebView(), Portal("news"));
}

}  // namespace
