#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/sdk/PushNotificationDelegate.h"

namespace Platform {

// The push-notification service SDK: started at launch; hands out the channel identifier once the
// service has registered the device (absent before).
class PushService {
public:
    static PushService& Shared();

    void Start() { started_ = true; }
    bool Started() const { return started_; }
    void SetUserNotificationsEnabled(bool enabled) { userNotificationsEnabled_ = enabled; }
    bool UserNotificationsEnabled() const { return userNotificationsEnabled_; }
    // Alert 4, badge 2, sound 1 (7: all three).
    void SetNotificationOptions(int options) { options_ = options; }
    int NotificationOptions() const { return options_; }
    void SetNotificationDelegate(std::shared_ptr<PushNotificationDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<PushNotificationDelegate>& NotificationDelegate() const { return delegate_; }

    std::optional<std::string> ChannelId() const { return channelId_; }
    void SetChannelId(std::optional<std::string> id) { channelId_ = std::move(id); }

private:
    bool started_ = false;
    bool userNotificationsEnabled_ = false;
    int options_ = 0;
    std::shared_ptr<PushNotificationDelegate> delegate_;
    std::optional<std::string> channelId_;
};

}  // namespace Platform
