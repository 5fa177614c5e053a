#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/core/Error.h"

namespace Platform {

class Application;

// The activity type of a universal link.
inline constexpr const char* kBrowsingWebActivityType = "NSUserActivityTypeBrowsingWeb";

struct UserActivity {
    std::string activityType;
    std::optional<std::string> webpageUrl;
};

// The application's callbacks; each default does nothing.
class ApplicationDelegate : public Object {
public:
    virtual bool FinishedLaunching(Application& /*application*/, const nlohmann::json& /*options*/) {
        return true;
    }
    virtual bool ContinueUserActivity(Application& /*application*/, const UserActivity* /*activity*/) {
        return false;
    }
    virtual bool OpenUrl(Application& /*application*/, const std::string& /*url*/,
                         const nlohmann::json& /*options*/) {
        return false;
    }
    virtual void RegisteredForRemoteNotifications(Application& /*application*/,
                                                  const std::vector<unsigned char>& /*token*/) {}
    virtual void FailedToRegisterForRemoteNotifications(Application& /*application*/,
                                                        const Error& /*error*/) {}
    virtual void ReceivedLocalNotification(Application& /*application*/,
                                           const nlohmann::json& /*notification*/) {}
    // With a fetch-completion handler (0 new data, 1 no data, 2 failed).
    virtual void DidReceiveRemoteNotification(Application& /*application*/, const nlohmann::json* /*payload*/,
                                              std::function<void(int)> /*completion*/) {}
    virtual void ReceivedRemoteNotification(Application& /*application*/, const nlohmann::json* /*payload*/) {
    }
    virtual void OnActivated(Application& /*application*/) {}
    virtual void DidEnterBackground(Application& /*application*/) {}
    virtual void WillEnterForeground(Application& /*application*/) {}
    virtual void OnResignActivation(Application& /*application*/) {}
    virtual void WillTerminate(Application& /*application*/) {}
};

}  // namespace Platform
