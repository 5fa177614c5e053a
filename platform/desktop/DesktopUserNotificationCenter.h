#pragma once

#include "platform/core/MainLoop.h"
#include "platform/sdk/UserNotificationCenter.h"

namespace Platform::Desktop {

// The desktop has no notification permission to ask for: the answer is "granted", on the main loop.
class DesktopUserNotificationCenter final : public UserNotificationCenter {
public:
    void RequestAuthorization(int /*options*/, Completion completion) override {
        MainLoop::Current().Post([completion = std::move(completion)] { completion(true, std::nullopt); });
    }
};

}  // namespace Platform::Desktop
