// The application delegate's callbacks after launch: links, remote notifications and the lifecycle.
#include <exception>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "shell/AppDelegate.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS {
namespace {

// Fills {0} and {1} in one pass, so a placeholder inside a value stays as it is.
std::string FillFormat(const std::string& format, const std::string& first, const std::string& second) {
    std::string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 3, "{0}") == 0) {
            result += first;
            i += 2;
        } else if (format.compare(i, 3, "{1}") == 0) {
            result += second;
            i += 2;
        } else {
            result += format[i];
        }
    }
    return result;
}

// Stores a rebuilt link as the page to open next.
void StorePending(const std::string& rebuilt) {
    AppDelegate::PendingUrl = rebuilt;
    AppDelegate::LinkPending = true;
}

void LogLinkOpened(const std::string& rebuilt) {
    AnalyticsManager::Instance().LogEvent(Texts::LinkOpenedEvent, Platform::TextUtil::WithoutQuery(rebuilt));
}

bool SameOrigin(const Platform::Uri& a, const Platform::Uri& b) {
    using Platform::TextUtil::ToLowerAscii;
    return ToLowerAscii(a.Scheme()) == ToLowerAscii(b.Scheme()) &&
           ToLowerAscii(a.Host()) == ToLowerAscii(b.Host()) && a.Port() == b.Port();
}

}  // namespace

void AppDelegate::CheckLink(const std::string& link) {
    const Platform::Uri uri(link);
    // An opaque link ("tessrin:@other.example/x") has a path that would run on into the base URL's
    // authority once rebuilt.
    if (!uri.AbsolutePath().starts_with('/')) {
        throw Platform::Error("the link's path is not absolute", "UriFormatException");
    }
}

std::string AppDelegate::RebuildLink(const std::string& link) {
    CheckLink(link);
    const std::string rebuilt =
        FillFormat(Texts::DeepLinkUrlFormat, BaseUrl, Platform::Uri(link).PathAndQuery());
    if (!SameOrigin(Platform::Uri(rebuilt), Platform::Uri(BaseUrl))) {
        throw Platform::Error("the rebuilt link does not lead to the portal", "UriFormatException");
    }
    return rebuilt;
}

bool AppDelegate::ContinueUserActivity(Platform::Application& /*application*/,
                                       const Platform::UserActivity* activity) {
    try {
        if (activity == nullptr) {
            throw Platform::Error("the universal link came without a user activity");
        }
        if (activity->activityType != Platform::kBrowsingWebActivityType) {
            return true;
        }
        if (!activity->webpageUrl) {
            throw Platform::Error("the universal link has no web-page URL");
        }
        // Whatever its host and port, the link names a page of the portal: only its path and query are kept.
        const std::string rebuilt = RebuildLink(*activity->webpageUrl);
        StorePending(rebuilt);
        Views::TessrinWkController::LoadUrl(rebuilt);
        LogLinkOpened(rebuilt);
    } catch (const std::exception& error) {
        AnalyticsManager::Instance().LogError(error.what());
    }
    return true;
}

bool AppDelegate::OpenUrl(Platform::Application& /*application*/, const std::string& url,
                          const nlohmann::json& /*options*/) {
    try {
        const std::string rebuilt = RebuildLink(url);
        StorePending(rebuilt);
        LogLinkOpened(rebuilt);
    } catch (const std::exception& error) {
        AnalyticsManager::Instance().LogError(error.what());
    }
    return true;
}

void AppDelegate::RegisteredForRemoteNotifications(Platform::Application& /*application*/,
                                                   const std::vector<unsigned char>& /*token*/) {
    // The token itself stays with the push service; it is neither kept nor logged here.
    auto& manager = PushRegistrationManager::Instance();
    if (!manager.Registered) {
        manager.RegisterDevice();
        manager.Registered = true;
    }
    AnalyticsManager::Instance().LogEvent(Texts::PushEvent, Texts::TokenReceivedValue);
}

void AppDelegate::FailedToRegisterForRemoteNotifications(Platform::Application& /*application*/,
                                                         const Platform::Error& error) {
    AnalyticsManager::Instance().LogError(Texts::PushRegistrationErrorPrefix + error.what());
}

void AppDelegate::ReceivedLocalNotification(Platform::Application& /*application*/,
                                            const nlohmann::json& /*notification*/) {}

void AppDelegate::DidReceiveRemoteNotification(Platform::Application& /*application*/,
                                               const nlohmann::json* payload,
                                               std::function<void(int)> /*completion*/) {
    // The completion is left to the push service, which answers "no data" once nobody else has.
    AnalyticsManager::Instance().LogEvent(Texts::PushEvent, Texts::NotificationFetchValue);
    ShowNotificationAlert(payload, true);
}

void AppDelegate::ReceivedRemoteNotification(Platform::Application& /*application*/,
                                             const nlohmann::json* payload) {
    ShowNotificationAlert(payload, false);
    AnalyticsManager::Instance().LogEvent(Texts::PushEvent, Texts::NotificationValue);
}

void AppDelegate::OnActivated(Platform::Application& /*application*/) {
    ResetBadge();
    PushRegistrationManager::Instance().RegisterDevice();
}

void AppDelegate::DidEnterBackground(Platform::Application& /*application*/) {
    ResetBadge();
}

void AppDelegate::WillEnterForeground(Platform::Application& /*application*/) {
    ResetBadge();
}

void AppDelegate::OnResignActivation(Platform::Application& /*application*/) {
    ResetBadge();
}

void AppDelegate::WillTerminate(Platform::Application& /*application*/) {}

void AppDelegate::ShowNotificationAlert(const nlohmann::json* payload, bool silent) {
    if (payload == nullptr || !payload->is_object() || !payload->contains("aps")) {
        return;
    }
    const auto& aps = payload->at("aps");
    std::string text;
    if (aps.is_object()) {
        if (const auto alert = aps.find("alert"); alert != aps.end() && alert->is_string()) {
            text = alert->get<std::string>();
        }
    }
    if (silent || text.empty()) {
        return;
    }
    const auto alert = std::make_shared<Platform::AlertView>(
        Texts::NotificationAlertTitle, text, Texts::AlertCancelTitle, std::vector<std::string>{});
    alert->Show();
}

}  // namespace Tessrin::IOS
