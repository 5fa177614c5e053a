#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace Tessrin::IOS {

class PushHandler;
namespace Views {
class TessrinWkController;
}

class AppDelegate : public Platform::ApplicationDelegate {
public:
    static constexpr const char* kRegisteredName = "AppDelegate";

    AppDelegate() = default;

    // Process-wide state read by the other parts of the application.
    static std::string BaseUrl;
    static std::optional<std::string> HomeUrl;
    static std::optional<std::string> PendingUrl;
    static bool LinkPending;
    static std::optional<std::string> ProximityApiKey;
    static bool SecondSwitchOn;
    // Lives until the process ends and is never destroyed: at exit its views would otherwise be torn
    // down after statics they still use.
    static std::shared_ptr<Platform::Window>& Window;

    std::shared_ptr<Views::TessrinWkController> WebContainer;
    std::shared_ptr<Platform::NavigationController> NavigationController;
    std::shared_ptr<PushHandler> PushHandlerInstance;

    // The launch sequence.
    bool FinishedLaunching(Platform::Application& application, const nlohmann::json& options) override;

    static void ConfigureEnvironment();
    static void RequestNotificationAuthorization();
    // Registers the extended user agent as a default. Starts without waiting, once the web container's
    // first page has finished or failed: the probe's web view shares the page's web process and would
    // otherwise be set up there ahead of the page.
    void ApplyUserAgent();
    static Platform::Task<void> ApplyUserAgentAsync();
    static void ResetBadge();
    static void LoadStringSetting();

    // Links, notifications and the lifecycle.
    bool ContinueUserActivity(Platform::Application& application,
                              const Platform::UserActivity* activity) override;
    bool OpenUrl(Platform::Application& application, const std::string& url,
                 const nlohmann::json& options) override;
    void RegisteredForRemoteNotifications(Platform::Application& application,
                                          const std::vector<unsigned char>& token) override;
    void FailedToRegisterForRemoteNotifications(Platform::Application& application,
                                                const Platform::Error& error) override;
    void ReceivedLocalNotification(Platform::Application& application,
                                   const nlohmann::json& notification) override;
    void DidReceiveRemoteNotification(Platform::Application& application, const nlohmann::json* payload,
                                      std::function<void(int)> completion) override;
    void ReceivedRemoteNotification(Platform::Application& application,
                                    const nlohmann::json* payload) override;
    void OnActivated(Platform::Application& application) override;
    void DidEnterBackground(Platform::Application& application) override;
    void WillEnterForeground(Platform::Application& application) override;
    void OnResignActivation(Platform::Application& application) override;
    void WillTerminate(Platform::Application& application) override;

    static void ShowNotificationAlert(const nlohmann::json* payload, bool silent);
    // DeepLinkUrlFormat filled with the base URL and the link's path and query. Throws Platform::Error
    // for a link CheckLink refuses and for a result whose scheme, host or port are not the base URL's.
    static std::string RebuildLink(const std::string& link);
    // Throws Platform::Error, without repeating the link, when it is not an absolute URI or its path
    // is not absolute.
    static void CheckLink(const std::string& link);
};

}  // namespace Tessrin::IOS
