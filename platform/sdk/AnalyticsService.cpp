#include "platform/sdk/AnalyticsService.h"

#include "platform/core/Backend.h"

namespace Platform {

AnalyticsService& AnalyticsService::Shared() {
    return Backend::Get<AnalyticsService>();
}

}  // namespace Platform
