#include "platform/sdk/PushService.h"

#include "platform/core/Backend.h"

namespace Platform {

PushService& PushService::Shared() {
    return Backend::Get<PushService>();
}

}  // namespace Platform
