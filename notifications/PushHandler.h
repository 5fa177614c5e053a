#pragma once

#include "platform/sdk/PushNotificationDelegate.h"

namespace Tessrin::IOS {

// The push SDK's notification delegate: answers every call at once and keeps nothing.
class PushHandler : public Platform::PushNotificationDelegate {
public:
    static constexpr int kNoData = 1;
    static constexpr int kSoundAndAlert = 6;

    void BackgroundNotificationReceived(const nlohmann::json& content,
                                        std::function<void(int)> completion) override;
    void ForegroundNotificationReceived(const nlohmann::json& content,
                                        std::function<void()> completion) override;
    void NotificationResponseReceived(const nlohmann::json& response,
                                      std::function<void()> completion) override;
    int PresentationOptions(const nlohmann::json& notification) override;
};

}  // namespace Tessrin::IOS
