/*
 * Resolves the centre from the backend's services on every call.
 */
#include "platform/sdk/UserNotificationCenter.h"

#include "platform/core/Backend.h"

namespace Platform {

UserNotificationCenter& UserNotificationCenter::Current() {
    return Backend::Get<UserNotificationCenter>();
}

}  // namespace Platform
