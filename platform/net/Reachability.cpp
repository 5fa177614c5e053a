#include "platform/net/Reachability.h"

#include "platform/core/Backend.h"
#include "platform/core/MainLoop.h"

namespace Platform {

Reachability& Reachability::Current() {
    return Backend::Get<Reachability>();
}

void ReachabilityProbe::SetCallback(Callback callback) {
    callback_ = std::make_shared<const Callback>(std::move(callback));
}

void ReachabilityProbe::ScheduleOnMainLoop() {
    scheduled_ = true;
}

void ReachabilityProbe::ReportChange(ReachabilityFlags flags) {
    if (!scheduled_ || !callback_ || !*callback_) {
        return;
    }
    // The handlers touch views, so they run on the main loop, as a run-loop source would.
    MainLoop::Current().Post([callback = callback_, flags] { (*callback)(flags); });
}

}  // namespace Platform
