// The application delegate's link, notification and lifecycle callbacks, as the platform delivers them
// to the launched application on the simulation backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/sdk/PushService.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/flows/HostileLinks.h"
#include "tests/support/OwnProcess.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::SimWorld;

class AppCallbacksFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        world.Web().Answer(Texts::UserAgentScript, "Mozilla/5.0 (Simulation) TessrinSim");
        // Nothing answers at the environment's back end: registrations end at their token request.
        Texts::RegistrationBaseUrl0 = "";
    }

    void Launch() {
        char name[] = "TessrinApp";
        char* argv[] = {name, nullptr};
        Program::Main(1, argv);
        world.Notifications().Answer(true);
        world.RunUntilIdle();
        eventsAtLaunch = world.Analytics().Events().size();
        loadsAtLaunch = Loads().size();
        registrationsAtLaunch = Manager().RegisterDeviceCalls();
    }

    Platform::Application& App() { return world.App(); }
    AppDelegate& Delegate() { return *std::dynamic_pointer_cast<AppDelegate>(App().Delegate()); }
    static PushRegistrationManager& Manager() { return PushRegistrationManager::Instance(); }

    static std::vector<std::string> Loads() {
        std::vector<std::string> urls;
        if (const auto& web = Views::TessrinWkController::SharedWebView) {
            for (const auto& load : web->Loads()) {
                urls.push_back(load.url);
            }
        }
        return urls;
    }

    // The values of the events of one name logged since launch.
    std::vector<std::string> Logged(const std::string& name) {
        std::vector<std::string> values;
        const auto& events = world.Analytics().Events();
        for (auto it = events.begin() + static_cast<std::ptrdiff_t>(eventsAtLaunch); it != events.end();
             ++it) {
            if (it->name == name && it->parameters) {
                for (const auto& [key, value] : *it->parameters) {
                    values.push_back(value);
                }
            }
        }
        return values;
    }

    std::vector<std::shared_ptr<Platform::AlertView>> NotificationAlerts() {
        std::vector<std::shared_ptr<Platform::AlertView>> alerts;
        for (const auto& alert : world.Alerts().Shown()) {
            if (alert->Title() == Texts::NotificationAlertTitle) {
                alerts.push_back(alert);
            }
        }
        return alerts;
    }

    int RegistrationsSinceLaunch() const { return Manager().RegisterDeviceCalls() - registrationsAtLaunch; }

    SimWorld world;
    std::size_t eventsAtLaunch = 0;
    std::size_t loadsAtLaunch = 0;
    int registrationsAtLaunch = 0;
};

// The link's host and port are not the page's: whether it names one of the portal's environments or
// any other site, the portal of the current environment is asked for its path and query.
TEST_F(AppCallbacksFlowTest, UniversalLinkOfAnyHostIsRebuiltOnTheBaseUrlAndLoaded) {
    Launch();
    const std::string expected = Texts::BaseUrlEnvironment0 + "/portal/documents/7?tab=a&b=%20c";
    const std::string links[] = {"https://portal.tessrin.example:8443/portal/documents/7?tab=a&b=%20c",
                                 "https://PORTAL-TEST.tessrin.example/portal/documents/7?tab=a&b=%20c",
                                 "http://127.0.0.1:9/portal/documents/7?tab=a&b=%20c",
                                 "https://other.example/portal/documents/7?tab=a&b=%20c",
                                 "http://other.example:8081/portal/documents/7?tab=a&b=%20c",
                                 "https://user@evil.example:444/portal/documents/7?tab=a&b=%20c#top"};
    for (const auto& link : links) {
        AppDelegate::PendingUrl = "";
        AppDelegate::LinkPending = false;
        EXPECT_TRUE(App().DeliverUrl(link)) << link;
        EXPECT_EQ(AppDelegate::PendingUrl, expected) << link;
        EXPECT_TRUE(AppDelegate::LinkPending) << link;
        ASSERT_FALSE(Loads().empty());
        EXPECT_EQ(Loads().back(), expected) << link;
    }
    EXPECT_EQ(Loads().size(), loadsAtLaunch + std::size(links));
    EXPECT_TRUE(App().OpenedUrls().empty()) << App().OpenedUrls().front();
    EXPECT_TRUE(Logged(Texts::ErrorEvent).empty());
    // The query may carry values meant for the portal only: the event names the page without it.
    EXPECT_EQ(Logged(Texts::LinkOpenedEvent),
              std::vector<std::string>(std::size(links), Texts::BaseUrlEnvironment0 + "/portal/documents/7"));
}

TEST_F(AppCallbacksFlowTest, ActivityThatIsNotBrowsingTheWebChangesNothing) {
    Launch();
    const Platform::UserActivity handoff{"com.example.handoff", Texts::BaseUrlEnvironment0 + "/portal/x"};
    EXPECT_TRUE(Delegate().ContinueUserActivity(App(), &handoff));
    EXPECT_EQ(AppDelegate::PendingUrl, "");
    EXPECT_FALSE(AppDelegate::LinkPending);
    EXPECT_EQ(Loads().size(), loadsAtLaunch);
    EXPECT_EQ(world.Analytics().Events().size(), eventsAtLaunch);
}

TEST_F(AppCallbacksFlowTest, UniversalLinkBeforeTheWebViewExistsIsKeptForTheStartPage) {
    // No launch: the delegate exists, the shared web view does not yet.
    AppDelegate delegate;
    AppDelegate::BaseUrl = Texts::BaseUrlEnvironment0;
    const Platform::UserActivity activity{Platform::kBrowsingWebActivityType,
                                          "https://portal.tessrin.example/inbox?id=3"};
    EXPECT_TRUE(delegate.ContinueUserActivity(App(), &activity));
    EXPECT_EQ(AppDelegate::PendingUrl, Texts::BaseUrlEnvironment0 + "/inbox?id=3");
    EXPECT_TRUE(AppDelegate::LinkPending);
    EXPECT_EQ(Views::TessrinWkController::SharedWebView, nullptr);
    EXPECT_EQ(Logged(Texts::LinkOpenedEvent),
              std::vector<std::string>{Texts::BaseUrlEnvironment0 + "/inbox"});
}

// Links a browser would send elsewhere, or with schemes the app hands nobody: none leaves for the
// system, and whatever is loaded is the portal's own page; errors never repeat the query.
TEST_F(AppCallbacksFlowTest, AHostileLinkNeverLeavesThePortal) {
    Launch();
    for (const auto& url : Flows::HostileSystemLinks("/portal/app/linked")) {
        const Platform::UserActivity activity{Platform::kBrowsingWebActivityType, url};
        EXPECT_TRUE(Delegate().ContinueUserActivity(App(), &activity)) << url;
    }
    EXPECT_TRUE(App().OpenedUrls().empty()) << App().OpenedUrls().front();
    const auto loads = Loads();
    for (auto load = loads.begin() + static_cast<std::ptrdiff_t>(loadsAtLaunch); load != loads.end();
         ++load) {
        EXPECT_TRUE(load->starts_with(Texts::BaseUrlEnvironment0 + "/")) << *load;
    }
    if (AppDelegate::LinkPending) {
        EXPECT_TRUE(AppDelegate::PendingUrl->starts_with(Texts::BaseUrlEnvironment0 + "/"));
    }
    for (const auto& error : Logged(Texts::ErrorEvent)) {
        EXPECT_EQ(error.find(Flows::kHostileQueryValue), std::string::npos) << error;
    }
}

TEST_F(AppCallbacksFlowTest, LinksThatDoNotParseAreLoggedNotRaised) {
    Launch();
    const Platform::UserActivity noUrl{Platform::kBrowsingWebActivityType, std::nullopt};
    const Platform::UserActivity badUrl{Platform::kBrowsingWebActivityType, "not a url"};
    EXPECT_TRUE(Delegate().ContinueUserActivity(App(), nullptr));
    EXPECT_TRUE(Delegate().ContinueUserActivity(App(), &noUrl));
    EXPECT_TRUE(Delegate().ContinueUserActivity(App(), &badUrl));
    EXPECT_TRUE(Delegate().OpenUrl(App(), "tessrin://bad host/", nlohmann::json::object()));
    EXPECT_EQ(Logged(Texts::ErrorEvent).size(), 4u);
    EXPECT_EQ(AppDelegate::PendingUrl, "");
    EXPECT_FALSE(AppDelegate::LinkPending);
    EXPECT_EQ(Loads().size(), loadsAtLaunch);
}

TEST_F(AppCallbacksFlowTest, CustomSchemeUrlIsStoredButNotLoaded) {
    Launch();
    EXPECT_TRUE(App().DeliverUrl("TESSRIN://open/messages/12?read=1"));
    const std::string expected = Texts::BaseUrlEnvironment0 + "/messages/12?read=1";
    EXPECT_EQ(AppDelegate::PendingUrl, expected);
    EXPECT_TRUE(AppDelegate::LinkPending);
    EXPECT_EQ(Loads().size(), loadsAtLaunch);
    EXPECT_EQ(Logged(Texts::LinkOpenedEvent),
              std::vector<std::string>{Texts::BaseUrlEnvironment0 + "/messages/12"});
}

// An opaque link's path does not start with '/': rebuilt on the base URL it would run on into the
// base URL's authority and name another host, or no URL at all.
TEST_F(AppCallbacksFlowTest, CustomSchemeLinksWithoutAnAbsolutePathAreRefusedAndLogged) {
    Launch();
    const std::string links[] = {"tessrin:@evil.example/login", "tessrin:.evil.example/x",
                                 "tessrin:javascript:alert(1)", "tessrin:evil.example/x?a=1"};
    for (const auto& link : links) {
        EXPECT_THROW(AppDelegate::CheckLink(link), Platform::Error) << link;
        EXPECT_THROW(AppDelegate::RebuildLink(link), Platform::Error) << link;
        EXPECT_TRUE(App().DeliverUrl(link)) << link;
        EXPECT_EQ(AppDelegate::PendingUrl, "") << link;
        EXPECT_FALSE(AppDelegate::LinkPending) << link;
    }
    EXPECT_TRUE(Logged(Texts::LinkOpenedEvent).empty());
    EXPECT_EQ(Logged(Texts::ErrorEvent),
              std::vector<std::string>(std::size(links), "the link's path is not absolute"));
    EXPECT_NO_THROW(AppDelegate::CheckLink("tessrin:/portal/x"));
    EXPECT_NO_THROW(AppDelegate::CheckLink("tessrin://open/portal/x?a=1"));
}

// Whatever the format makes of it, a rebuilt link keeps the base URL's scheme, host and port, read from
// the parsed result.
TEST_F(AppCallbacksFlowTest, ARebuiltLinkThatLeavesThePortalsOriginIsRefused) {
    AppDelegate::BaseUrl = "http://127.0.0.1:1";
    const struct {
        const char* format;
        bool kept;
    } cases[] = {{"{0}{1}", true},
                 {"{0}8080{1}", false},  // another port of the same host
                 {"{0}@evil.example{1}", false},
                 {"https://127.0.0.1:1{1}", false},
                 {"HTTP://127.0.0.1:1{1}", true}};
    for (const auto& c : cases) {
        Texts::DeepLinkUrlFormat = c.format;
        if (c.kept) {
            EXPECT_NO_THROW(AppDelegate::RebuildLink("tessrin://open/portal/x")) << c.format;
        } else {
            EXPECT_THROW(AppDelegate::RebuildLink("tessrin://open/portal/x"), Platform::Error) << c.format;
        }
    }
}

TEST_F(AppCallbacksFlowTest, PlatformRefusesLinksOfSchemesTheAppDoesNotHandle) {
    Launch();
    for (const std::string link : {"file:///etc/passwd", "javascript:alert(1)", "no scheme at all", ""}) {
        EXPECT_THROW(App().DeliverUrl(link), Platform::Error) << link;
    }
    EXPECT_EQ(AppDelegate::PendingUrl, "");
    EXPECT_EQ(world.Analytics().Events().size(), eventsAtLaunch);
}

TEST_F(AppCallbacksFlowTest, DeviceTokenRegistersOnceThroughThisCallback) {
    Launch();
    Manager().Registered = false;
    world.Push().SetChannelId("channel-1");
    world.Push().DeliverDeviceToken({1, 2, 3});
    world.Push().DeliverDeviceToken({1, 2, 3});
    EXPECT_EQ(RegistrationsSinceLaunch(), 1);
    EXPECT_TRUE(Manager().Registered);
    EXPECT_TRUE(App().IsRegisteredForRemoteNotifications());
    EXPECT_EQ(Logged(Texts::PushEvent),
              (std::vector<std::string>{Texts::TokenReceivedValue, Texts::TokenReceivedValue}));
}

TEST_F(AppCallbacksFlowTest, RegistrationFailureIsOneErrorEvent) {
    Launch();
    world.Push().DeliverRegistrationFailure(Platform::Error("no network"));
    EXPECT_EQ(Logged(Texts::ErrorEvent),
              std::vector<std::string>{Texts::PushRegistrationErrorPrefix + "no network"});
}

TEST_F(AppCallbacksFlowTest, RemoteNotificationShowsOnlyAPlainAlertText) {
    Launch();
    struct Case {
        const char* payload;
        bool alert;
    };
    const Case cases[] = {
        {R"({"aps": {"alert": "Your document is ready"}})", true},
        {R"({"aps": {"alert": {"title": "T", "body": "B"}}})", false},
        {R"({"aps": {"badge": 3}})", false},
        {R"({"aps": "alert"})", false},
        {R"({"aps": {"alert": ""}})", false},
        {R"({"other": {"alert": "x"}})", false},
        {R"([1, 2])", false},
    };
    for (const auto& c : cases) {
        const auto before = NotificationAlerts().size();
        world.Push().DeliverRemoteNotification(nlohmann::json::parse(c.payload));
        EXPECT_EQ(NotificationAlerts().size(), before + (c.alert ? 1 : 0)) << c.payload;
    }
    Delegate().ReceivedRemoteNotification(App(), nullptr);
    ASSERT_EQ(NotificationAlerts().size(), 1u);
    const auto alert = NotificationAlerts().front();
    EXPECT_EQ(alert->Message(), "Your document is ready");
    EXPECT_EQ(alert->ButtonTitles(), std::vector<std::string>{Texts::AlertCancelTitle});
    EXPECT_EQ(Logged(Texts::PushEvent),
              std::vector<std::string>(std::size(cases) + 1, Texts::NotificationValue));
    alert->TapButton(0);
    EXPECT_FALSE(alert->IsVisible());
}

TEST_F(AppCallbacksFlowTest, FetchFormShowsNoAlertAndItsHandlerIsAnsweredOnceWithNoData) {
    Launch();
    for (const char* payload : {R"({"aps": {"alert": "Hidden", "content-available": 1}})",
                                R"({"aps": {"content-available": 1}})"}) {
        world.Push().DeliverRemoteNotification(nlohmann::json::parse(payload));
    }
    world.RunUntilIdle();
    EXPECT_TRUE(NotificationAlerts().empty());
    EXPECT_EQ(world.Push().FetchAnswers(), (std::vector<int>{1, 1}));
    EXPECT_EQ(Logged(Texts::PushEvent),
              (std::vector<std::string>{Texts::NotificationFetchValue, Texts::NotificationFetchValue}));
}

TEST_F(AppCallbacksFlowTest, NotificationPayloadThatIsNotJsonIsAnErrorNotADelivery) {
    Launch();
    for (const char* text : {"{\"aps\": ", "", "\"text\"", "42"}) {
        EXPECT_THROW(world.Push().DeliverRemoteNotificationText(text), Platform::Error) << text;
    }
    EXPECT_TRUE(Logged(Texts::PushEvent).empty());
}

TEST_F(AppCallbacksFlowTest, ActiveApplicationShowsTheServiceNotificationOnlyWhenTheDelegateAsksForAnAlert) {
    Launch();
    ASSERT_EQ(App().GetState(), Platform::Application::State::Active);
    world.Push().DeliverRemoteNotification(nlohmann::json::parse(R"({"aps": {"alert": "One", "badge": 4}})"));
    ASSERT_EQ(world.Push().Shown().size(), 1u);
    EXPECT_EQ(world.Push().Shown()[0].body, "One");
    EXPECT_EQ(App().IconBadgeNumber(), 4);
}

TEST_F(AppCallbacksFlowTest, BecomingActiveResetsTheBadgeAndRegistersEachTime) {
    Launch();
    EXPECT_EQ(registrationsAtLaunch, 2) << "launch activation and the authorisation answer";
    Manager().Registered = true;
    for (int i = 0; i < 2; ++i) {
        App().SetIconBadgeNumber(5);
        App().ResignActive();
        EXPECT_EQ(App().IconBadgeNumber(), -1);
        App().SetIconBadgeNumber(5);
        App().BecomeActive();
        EXPECT_EQ(App().IconBadgeNumber(), -1);
    }
    App().BecomeActive();  // already active: a second focus is no new activation
    EXPECT_EQ(RegistrationsSinceLaunch(), 2);
}

TEST_F(AppCallbacksFlowTest, BackgroundAndForegroundResetTheBadgeAndTerminationDoesNothing) {
    Launch();
    App().SetIconBadgeNumber(2);
    App().EnterBackground();
    EXPECT_EQ(App().GetState(), Platform::Application::State::Background);
    EXPECT_EQ(App().IconBadgeNumber(), -1);
    App().SetIconBadgeNumber(2);
    App().EnterForeground();
    EXPECT_EQ(App().IconBadgeNumber(), -1);
    EXPECT_EQ(RegistrationsSinceLaunch(), 0);
    App().BecomeActive();
    EXPECT_EQ(RegistrationsSinceLaunch(), 1);
    const auto events = world.Analytics().Events().size();
    App().Terminate();
    EXPECT_EQ(world.Analytics().Events().size(), events);
}

}  // namespace
