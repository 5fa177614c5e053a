#pragma once

#include <functional>
#include <optional>

#include "platform/core/Error.h"

namespace Platform {

// The user-notification centre's authorisation request. The completion runs on a thread of the
// backend's choosing.
class UserNotificationCenter {
public:
    using Completion = std::function<void(bool granted, const std::optional<Error>& error)>;

    virtual ~UserNotificationCenter() = default;
    static UserNotificationCenter& Current();

    // Options: badge 1, sound 2, alert 4.
    virtual void RequestAuthorization(int options, Completion completion) = 0;
};

}  // namespace Platform
