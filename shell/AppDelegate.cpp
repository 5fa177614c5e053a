#include "shell/AppDelegate.h"

#include "notifications/PushHandler.h"
#include "notifications/PushRegistrationManager.h"
#include "platform/core/NoDestructor.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/PushService.h"
#include "platform/sdk/UserNotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebView.h"
#include "resources/Texts.h"
#include "services/AppSecrets.h"
#include "services/AppSettings.h"
#include "services/AppVariant.h"
#include "services/StringSetting.h"
#include "services/UserDefaultsHelper.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {

std::string AppDelegate::BaseUrl;
std::optional<std::string> AppDelegate::HomeUrl;
std::optional<std::string> AppDelegate::PendingUrl;
bool AppDelegate::LinkPending = false;
std::optional<std::string> AppDelegate::ProximityApiKey;
bool AppDelegate::SecondSwitchOn = false;
namespace {
Platform::NoDestructor<std::shared_ptr<Platform::Window>> windowHolder;
}  // namespace
std::shared_ptr<Platform::Window>& AppDelegate::Window = *windowHolder;

namespace {

constexpr int kNotificationOptionsAll = 7;
constexpr int kAuthorizationAlert = 4;
constexpr int kStatusBarDarkContent = 3;

}  // namespace

bool AppDelegate::FinishedLaunching(Platform::Application& application, const nlohmann::json& /*options*/) {
    ConfigureEnvironment();
    PendingUrl = UserDefaultsHelper::GetString(Texts::LastPageKey);

    // The first upload loads the HTTP library: the launch's registrations upload after its first page.
    PushRegistrationManager::Instance().HoldUploads();
    auto& push = Platform::PushService::Shared();
    push.Start();
    push.SetUserNotificationsEnabled(true);
    PushHandlerInstance = std::make_shared<PushHandler>();
    push.SetNotificationDelegate(PushHandlerInstance);
    push.SetNotificationOptions(kNotificationOptionsAll);
    RequestNotificationAuthorization();

    HomeUrl = BaseUrl;
    Window = std::make_shared<Platform::Window>(Platform::Screen::Main().Bounds());
    WebContainer = std::make_shared<Views::TessrinWkController>();
    ApplyUserAgent();
    WebContainer->AfterFirstPage([] { PushRegistrationManager::Instance().ReleaseUploads(); });

    NavigationController = std::make_shared<Platform::NavigationController>(WebContainer);
    NavigationController->SetNavigationBarHidden(true, true);
    Window->SetRootViewController(NavigationController);

    application.SetStatusBarStyle(kStatusBarDarkContent, false);
    ResetBadge();
    Window->MakeKeyAndVisible();
    return true;
}

void AppDelegate::ConfigureEnvironment() {
    AppSettings::ForceDefaults();
    switch (AppSettings::Environment) {
        case 0:
            BaseUrl = Texts::BaseUrlEnvironment0;
            ProximityApiKey = AppSecrets::Get(AppSecrets::kProximityKeyShared);
            break;
        case 1:
            BaseUrl = Texts::BaseUrlEnvironment1;
            ProximityApiKey = AppSecrets::Get(AppSecrets::kProximityKeyShared);
            break;
        case 2:
            BaseUrl = Texts::BaseUrlEnvironment2;
            ProximityApiKey = AppSecrets::Get(AppSecrets::kProximityKeyEnvironment2);
            break;
        default:
            break;
    }
    if (AppSettings::SecondSwitch == 1) {
        SecondSwitchOn = true;
    } else if (AppSettings::SecondSwitch == 2) {
        SecondSwitchOn = false;
    }
    AppSettings::WriteInfoStrings(AppVariantText(AppVariant::Portal), BaseUrl);
    Platform::AnalyticsService::Shared().Configure();
}

void AppDelegate::RequestNotificationAuthorization() {
    // One handler for the process: whatever the answer, the device registers with the back end.
    static const Platform::UserNotificationCenter::Completion handler =
        [](bool /*granted*/, const std::optional<Platform::Error>& /*error*/) {
            PushRegistrationManager::Instance().RegisterDevice();
        };
    Platform::UserNotificationCenter::Current().RequestAuthorization(kAuthorizationAlert, handler);
}

void AppDelegate::ApplyUserAgent() {
    WebContainer->AfterFirstPage([] { Platform::Spawn(ApplyUserAgentAsync()); });
}

Platform::Task<void> AppDelegate::ApplyUserAgentAsync() {
    // Held by this frame only, so it is released however the step ends.
    const auto probe = std::make_shared<Platform::WebView>(
        Platform::Rect{}, std::make_shared<Platform::WebViewConfiguration>());
    const auto result = co_await probe->ReadJavaScriptValue(Texts::UserAgentScript);
    if (!result.text) {
        throw Platform::Error("the user-agent script gave no text");
    }
    const bool phone = Platform::Device::Current().UserInterfaceIdiom() == Platform::Device::kPhoneIdiom;
    const std::string& suffix = phone ? Texts::PhoneUserAgentSuffix : Texts::TabletUserAgentSuffix;
    const std::string extended = *result.text + Texts::UserAgentSeparator + suffix;
    Platform::UserDefaults::Standard().RegisterDefaults({{Texts::UserAgentDefaultsKey, extended}});
}

void AppDelegate::ResetBadge() {
    Platform::Application::Shared().SetIconBadgeNumber(-1);
}

void AppDelegate::LoadStringSetting() {
    StringSetting::Load();
}

}  // namespace Tessrin::IOS
