#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/core/ClassRegistry.h"

namespace Platform {

// The push SDK's notification delegate.
class PushNotificationDelegate : public Object {
public:
    // Background fetch results: 0 new data, 1 no data, 2 failed.
    virtual void BackgroundNotificationReceived(const nlohmann::json& content,
                                                std::function<void(int)> completion) = 0;
    virtual void ForegroundNotificationReceived(const nlohmann::json& content,
                                                std::function<void()> completion) = 0;
    virtual void NotificationResponseReceived(const nlohmann::json& response,
                                              std::function<void()> completion) = 0;
    // Presentation options: badge 1, sound 2, alert 4.
    virtual int PresentationOptions(const nlohmann::json& notification) = 0;
};

}  // namespace Platform
