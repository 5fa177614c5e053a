#pragma once

#include <string>

#include "platform/sdk/PushService.h"

namespace Platform::Desktop {

// The push service on the desktop: its channel identifier is made once and kept in the user defaults;
// the device token follows the start on the main loop; notifications go to the desktop's notification
// service when the session has one, to the console otherwise.
class DesktopPushService final : public PushService {
public:
    static constexpr const char* kChannelIdKey = "PushChannelIdentifier";

    void Start() override;

protected:
    void Present(const ShownNotification& notification) override;

private:
    static std::string KeptChannelId();
};

}  // namespace Platform::Desktop
