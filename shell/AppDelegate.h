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
    // Extends the web views' user agent; starts without waiting.
    static void ApplyUserAgent();
    static Platform::Task<void> ApplyUserAgentAsync();
    static void ResetBadge();
    static void LoadStringSetting();
};

}  // namespace Tessrin::IOS
