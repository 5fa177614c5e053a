#include "platform/net/ConnectivityService.h"

#include "platform/core/Backend.h"

namespace Platform {

ConnectivityService& ConnectivityService::Current() {
    return Backend::Get<ConnectivityService>();
}

}  // namespace Platform
