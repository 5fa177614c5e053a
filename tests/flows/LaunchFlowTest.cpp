// The launch through the program's entry point on the simulation backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "notifications/PushHandler.h"
#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/PushService.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/AppSettings.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/OwnProcess.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::SimWorld;

const std::string kEngineAgent = "Mozilla/5.0 (Simulation) TessrinSim";

// The statics as the launch sequence leaves them, taken at its badge step, before the web container's
// view loads and its start page starts changing them.
struct LaunchState {
    bool taken = false;
    std::string baseUrl;
    std::optional<std::string> homeUrl;
    std::optional<std::string> pendingUrl;
    bool secondSwitchOn = true;
    bool barHidden = false;
    bool barAnimated = false;
    bool containerViewLoaded = true;
};

class LaunchFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
        TESSRIN_IN_OWN_PROCESS();
        world.Web().Answer(Texts::UserAgentScript, kEngineAgent);
        world.App().SetObserver([this](const std::string& what) {
            world.Note(what);
            if (what == "badge -1" && !atLaunch.taken) {
                TakeLaunchState();
            }
        });
    }

    void TakeLaunchState() {
        atLaunch.taken = true;
        atLaunch.baseUrl = AppDelegate::BaseUrl;
        atLaunch.homeUrl = AppDelegate::HomeUrl;
        atLaunch.pendingUrl = AppDelegate::PendingUrl;
        atLaunch.secondSwitchOn = AppDelegate::SecondSwitchOn;
        const auto delegate = std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate());
        if (delegate && delegate->NavigationController) {
            atLaunch.barHidden = delegate->NavigationController->NavigationBarHidden();
            atLaunch.barAnimated = delegate->NavigationController->LastBarChangeAnimated();
        }
        atLaunch.containerViewLoaded =
            delegate && delegate->WebContainer && delegate->WebContainer->IsViewLoaded();
    }

    int Launch() {
        char name[] = "TessrinApp";
        char* argv[] = {name, nullptr};
        const int result = Program::Main(1, argv);
        world.RunUntilIdle();
        return result;
    }

    AppDelegate& Delegate() {
        auto delegate = std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate());
        EXPECT_NE(delegate, nullptr);
        return *delegate;
    }

    static int LiveContainerWebViews() { return Views::TessrinWkController::SharedWebView ? 1 : 0; }

    std::size_t JournalIndex(const std::string& entry) {
        const auto& journal = world.Journal();
        const auto it = std::find(journal.begin(), journal.end(), entry);
        EXPECT_NE(it, journal.end()) << "no journal entry " << entry;
        return static_cast<std::size_t>(it - journal.begin());
    }

    SimWorld world;
    LaunchState atLaunch;
};

TEST_F(LaunchFlowTest, EnvironmentIsForcedWhateverTheSettingsHold) {
    // A previous run and the Settings app chose the third environment with the switch on.
    world.Defaults().SetInteger(Texts::EnvironmentSettingKey, 2);
    world.Defaults().SetInteger(Texts::SecondSwitchSettingKey, 1);
    world.Defaults().Synchronize();
    AppSettings::LoadSettingsDefaults();  // the bundled defaults pick environment 1 and switch 1
    ASSERT_NE(AppSettings::Environment, 0);
    ASSERT_EQ(AppSettings::SecondSwitch, 1);

    Launch();

    EXPECT_EQ(AppSettings::Environment, 0);
    EXPECT_EQ(AppSettings::SecondSwitch, 2);
    ASSERT_TRUE(atLaunch.taken);
    EXPECT_EQ(atLaunch.baseUrl, Texts::BaseUrlEnvironment0);
    EXPECT_FALSE(atLaunch.secondSwitchOn);
    EXPECT_EQ(atLaunch.homeUrl, atLaunch.baseUrl);
    EXPECT_EQ(AppDelegate::BaseUrl, Texts::BaseUrlEnvironment0);
    EXPECT_EQ(world.Analytics().ConfigureCalls(), 1);
}

TEST_F(LaunchFlowTest, LaunchReturnsToTheEntryPointAndCreatesTheDelegateByName) {
    EXPECT_EQ(Launch(), 0);
    auto& delegate = Delegate();
    ASSERT_NE(delegate.WebContainer, nullptr);
    ASSERT_NE(delegate.NavigationController, nullptr);
    EXPECT_EQ(delegate.NavigationController->TopViewController(), delegate.WebContainer);
    ASSERT_NE(AppDelegate::Window, nullptr);
    EXPECT_EQ(AppDelegate::Window->RootViewController(), delegate.NavigationController);
    EXPECT_TRUE(AppDelegate::Window->IsKeyWindow());
    EXPECT_FALSE(AppDelegate::Window->Hidden());
    EXPECT_TRUE(delegate.WebContainer->IsViewLoaded());
}

TEST_F(LaunchFlowTest, PendingUrlIsEmptyTextWithoutASavedPage) {
    Launch();
    ASSERT_TRUE(atLaunch.taken);
    ASSERT_TRUE(atLaunch.pendingUrl.has_value()) << "null instead of empty text";
    EXPECT_EQ(*atLaunch.pendingUrl, "");
    EXPECT_FALSE(AppDelegate::LinkPending);
}

TEST_F(LaunchFlowTest, PendingUrlIsTheSavedLastPage) {
    const std::string page = Texts::BaseUrlEnvironment0 + "/portal/documents?id=7";
    world.Defaults().SetString(Texts::LastPageKey, page);
    world.Defaults().Synchronize();
    world.ReloadDefaults();  // as after a restart

    Launch();

    ASSERT_TRUE(atLaunch.taken);
    EXPECT_EQ(atLaunch.pendingUrl, page);
    EXPECT_EQ(atLaunch.homeUrl, Texts::BaseUrlEnvironment0);
}

TEST_F(LaunchFlowTest, PushServiceStartsWithAllOptionsAndThePushHandler) {
    Launch();
    auto& push = world.Push();
    EXPECT_TRUE(push.Started());
    EXPECT_TRUE(push.UserNotificationsEnabled());
    EXPECT_EQ(push.NotificationOptions(), 7);
    ASSERT_NE(push.NotificationDelegate(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<PushHandler>(push.NotificationDelegate()), nullptr);
    EXPECT_EQ(push.NotificationDelegate(), Delegate().PushHandlerInstance);
}

class LaunchAuthorizationTest : public LaunchFlowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LaunchAuthorizationTest, DeviceRegistersAfterTheAnswerWhateverItIs) {
    Launch();
    const auto& requests = world.Notifications().Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].options, 4);
    // Once so far: the activation that follows the launch.
    EXPECT_EQ(PushRegistrationManager::Instance().RegisterDeviceCalls(), 1)
        << "registered by the answer early";

    ASSERT_TRUE(world.Notifications().Answer(GetParam()));
    world.RunUntilIdle();

    EXPECT_EQ(PushRegistrationManager::Instance().RegisterDeviceCalls(), 2);
}

INSTANTIATE_TEST_SUITE_P(Answers, LaunchAuthorizationTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Granted" : "Refused"; });

TEST_F(LaunchFlowTest, RefusalWithAnErrorStillRegistersTheDevice) {
    Launch();
    ASSERT_TRUE(world.Notifications().Answer(false, Platform::Error("denied by policy")));
    EXPECT_EQ(PushRegistrationManager::Instance().RegisterDeviceCalls(), 2);
}

TEST_F(LaunchFlowTest, WindowBecomesVisibleAfterBarStatusStyleAndBadge) {
    Launch();
    const auto bar = JournalIndex("navigation bar hidden");
    const auto style = JournalIndex("status bar style 3");
    const auto badge = JournalIndex("badge -1");
    const auto visible = JournalIndex("window key and visible");
    EXPECT_LT(bar, style);
    EXPECT_LT(style, badge);
    EXPECT_LT(badge, visible);

    ASSERT_TRUE(atLaunch.taken);
    EXPECT_TRUE(atLaunch.barHidden);
    EXPECT_TRUE(atLaunch.barAnimated);
    EXPECT_FALSE(atLaunch.containerViewLoaded) << "the container's view loads once the window is shown";
    EXPECT_EQ(world.App().StatusBarStyle(), 3);
    EXPECT_EQ(world.App().IconBadgeNumber(), -1);
}

struct IdiomCase {
    int idiom;
    const std::string* suffix;
};

class LaunchUserAgentTest : public LaunchFlowTest, public ::testing::WithParamInterface<IdiomCase> {};

TEST_P(LaunchUserAgentTest, ExtendedUserAgentIsRegisteredOnly) {
    world.GetDevice().SetUserInterfaceIdiom(GetParam().idiom);
    Launch();

    const auto registered = world.Defaults().RegisteredValue(Texts::UserAgentDefaultsKey);
    ASSERT_TRUE(registered.has_value());
    EXPECT_EQ(*registered, kEngineAgent + Texts::UserAgentSeparator + *GetParam().suffix);
    EXPECT_FALSE(world.Defaults().HasPersistentValue(Texts::UserAgentDefaultsKey));
    // The throw-away web view is released once the step ends; only the container's own may live on.
    EXPECT_EQ(world.Web().LiveWebViews(), LiveContainerWebViews());
}

INSTANTIATE_TEST_SUITE_P(PhoneAndTablet, LaunchUserAgentTest,
                         ::testing::Values(IdiomCase{0, &Texts::PhoneUserAgentSuffix},
                                           IdiomCase{1, &Texts::TabletUserAgentSuffix}),
                         [](const auto& info) { return info.param.idiom == 0 ? "Phone" : "Tablet"; });

// The throw-away view shares the page's web process, which would set it up ahead of the page: the
// probe waits until the first page has finished (its page-finished steps done) or failed.
TEST_F(LaunchFlowTest, UserAgentProbeRunsAfterTheFirstPageHasFinished) {
    Launch();

    const auto journal = world.Web().Journal();
    const auto finished = std::find_if(journal.begin(), journal.end(),
                                       [](const std::string& entry) { return entry.starts_with("finish "); });
    const auto probe = std::find(journal.begin(), journal.end(), "eval " + Texts::UserAgentScript);
    ASSERT_NE(finished, journal.end());
    ASSERT_NE(probe, journal.end());
    EXPECT_LT(finished - journal.begin(), probe - journal.begin());
    EXPECT_TRUE(world.Defaults().RegisteredValue(Texts::UserAgentDefaultsKey).has_value());
}

struct FirstPageEnding {
    const char* name;
    Platform::Sim::PageOutcome held;
    void (*end)(Platform::Sim::SimWebEngine& web, Platform::WebView& webView);
};

class UserAgentProbeWaitTest : public LaunchFlowTest,
                               public ::testing::WithParamInterface<FirstPageEnding> {};

// The device registrations of the launch are counted at once, but their uploads, which load the HTTP
// library, wait for the first page as the probe does.
TEST_P(UserAgentProbeWaitTest, ProbeAndRegistrationUploadsWaitWhileTheFirstPageLoads) {
    auto& registrations = PushRegistrationManager::Instance();
    const int calledBefore = registrations.RegisterDeviceCalls();
    const int uploadedBefore = registrations.RegistrationsFinished();
    world.Web().SetDefaultOutcome(GetParam().held);
    Launch();
    ASSERT_TRUE(world.Notifications().Answer(true));
    world.RunUntilIdle();
    ASSERT_NE(Views::TessrinWkController::SharedWebView, nullptr);
    EXPECT_FALSE(world.Web().Evaluated(Texts::UserAgentScript));
    const int called = registrations.RegisterDeviceCalls() - calledBefore;
    EXPECT_EQ(called, 2) << "the activation and the authorisation answer";
    EXPECT_EQ(registrations.RegistrationsFinished() - uploadedBefore, 0);

    GetParam().end(world.Web(), *Views::TessrinWkController::SharedWebView);
    world.RunUntilIdle();

    EXPECT_TRUE(world.Web().Evaluated(Texts::UserAgentScript));
    EXPECT_TRUE(world.Defaults().RegisteredValue(Texts::UserAgentDefaultsKey).has_value());
    EXPECT_EQ(registrations.RegistrationsFinished() - uploadedBefore, called);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, UserAgentProbeWaitTest,
    ::testing::Values(FirstPageEnding{"Finished", Platform::Sim::PageOutcome::HoldProvisional,
                                      [](auto& web, auto& webView) { web.FinishLoad(webView); }},
                      FirstPageEnding{"FailedProvisional", Platform::Sim::PageOutcome::HoldProvisional,
                                      [](auto& web, auto& webView) { web.FailProvisional(webView); }},
                      FirstPageEnding{"FailedCommitted", Platform::Sim::PageOutcome::HoldCommitted,
                                      [](auto& web, auto& webView) { web.FailCommitted(webView); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchFlowTest, FailingUserAgentScriptRegistersNothingAndLaunchGoesOn) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&](const std::string& line) { console.push_back(line); });
    world.Web().Fail(Texts::UserAgentScript);

    EXPECT_EQ(Launch(), 0);

    EXPECT_FALSE(world.Defaults().RegisteredValue(Texts::UserAgentDefaultsKey).has_value());
    EXPECT_FALSE(world.Defaults().ObjectForKey(Texts::UserAgentDefaultsKey).has_value());
    EXPECT_EQ(world.Web().LiveWebViews(), LiveContainerWebViews());
    EXPECT_TRUE(AppDelegate::Window->IsKeyWindow());
    EXPECT_TRUE(std::any_of(console.begin(), console.end(), [](const std::string& line) {
        return line.find("script failed") != std::string::npos;
    }));
    Platform::Console::SetSink(nullptr);
}

TEST_F(LaunchFlowTest, InformationStringsArePrefixDirectlyFollowedByValue) {
    world.GetDevice().SetModel("Tablet 7");
    world.GetDevice().SetSystemVersion("17.2");
    Launch();

    struct Expected {
        const std::string& key;
        std::string value;
    };
    const Expected strings[] = {
        {Texts::BaseUrlInfoKey, Texts::BaseUrlInfoPrefix + Texts::BaseUrlEnvironment0},
        {Texts::DeviceInfoKey1, Texts::DeviceInfoPrefix1 + "Tablet 7"},
        {Texts::DeviceInfoKey2, Texts::DeviceInfoPrefix2 + "17.2"},
        {Texts::VariantInfoKey, Texts::VariantInfoPrefix + "portal"},
        {Texts::VersionInfoKey, Texts::VersionInfoPrefix + "1.4.2"},
        {Texts::AppVersionKey, "1.4.2"},
    };
    world.ReloadDefaults();  // written through to the file, not only held in memory
    for (const auto& expected : strings) {
        EXPECT_EQ(world.Defaults().StringForKey(expected.key), expected.value) << expected.key;
    }
}

}  // namespace
