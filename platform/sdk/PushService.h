#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/sdk/PushNotificationDelegate.h"

namespace Platform {

// The push-notification service SDK: started at launch; hands out the channel identifier once the
// service has registered the device (absent before), and delivers the device token and remote
// notifications to the application.
class PushService {
public:
    virtual ~PushService() = default;
    static PushService& Shared();

    virtual void Start() { started_ = true; }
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

    // Deliveries to the application, on the main thread. The rules are the same on every backend.
    // The device is now registered for remote notifications; the delegate gets the token.
    void DeliverDeviceToken(const std::vector<unsigned char>& token);
    void DeliverRegistrationFailure(const Error& error);
    // A payload in the standard form {"aps": {"alert": text or {"title", "body"}, "badge": n,
    // "content-available": 1}, ...}. An alert is shown unless the application is active and the
    // notification delegate asks for no alert; "content-available": 1 hands the payload over with a
    // fetch handler, which is answered exactly once: by the first call, else "no data" (1) once every
    // copy of it is gone.
    void DeliverRemoteNotification(const nlohmann::json& payload);
    // Parses the payload first; throws Error when the text is not a JSON object.
    void DeliverRemoteNotificationText(const std::string& text);

    struct ShownNotification {
        std::string title;
        std::string body;
    };
    // What the service has shown and how fetch handlers were answered, in order.
    std::vector<ShownNotification> Shown() const;
    std::vector<int> FetchAnswers() const;

    static constexpr int kFetchNoData = 1;

protected:
    // Shows a notification the way the backend can; the base writes it to the console.
    virtual void Present(const ShownNotification& notification);

private:
    void RecordFetchAnswer(int result);

    bool started_ = false;
    bool userNotificationsEnabled_ = false;
    int options_ = 0;
    std::shared_ptr<PushNotificationDelegate> delegate_;
    std::optional<std::string> channelId_;
    mutable std::mutex mutex_;
    std::vector<ShownNotification> shown_;
    std::vector<int> fetchAnswers_;
};

}  // namespace Platform
