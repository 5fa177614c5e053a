/*
 * Keeps the list of live place managers and sends each event to them through the main loop. The
 * three Post methods differ only in the notification they wrap; PostToManagers does the delivery.
 */
#include "platform/sdk/ProximityService.h"

#include <algorithm>

#include "platform/core/Backend.h"
#include "platform/core/MainLoop.h"
#include "platform/sdk/PlaceManager.h"

namespace Platform {

ProximityService::~ProximityService() = default;

ProximityService& ProximityService::Shared() {
    return Backend::Get<ProximityService>();
}

void ProximityService::Attach(PlaceManager* manager) {
    managers_.push_back(manager);
}

void ProximityService::Detach(PlaceManager* manager) {
    std::erase(managers_, manager);
}

void ProximityService::PostVisitBegan(Visit visit) {
    PostToManagers([visit = std::move(visit)](PlaceManager& manager) { manager.NotifyVisitBegan(visit); });
}

void ProximityService::PostVisitEnded(Visit visit) {
    PostToManagers([visit = std::move(visit)](PlaceManager& manager) { manager.NotifyVisitEnded(visit); });
}

void ProximityService::PostLocationDetected(Location location) {
    PostToManagers([location](PlaceManager& manager) { manager.NotifyLocationDetected(location); });
}

// Walks the managers attached when the event arrives, so one destroyed meanwhile is not reached.
void ProximityService::PostToManagers(std::function<void(PlaceManager&)> deliver) {
    MainLoop::Current().Post([this, deliver = std::move(deliver)] {
        // Taken when the posted task runs, so a manager attached after the post is still told.
        // Looping over a copy lets a delegate create or destroy managers during delivery.
        const auto managers = managers_;
        for (PlaceManager* manager : managers) {
            // An earlier delivery may have destroyed this manager; its destructor detaches it, so
            // the pointer is used only while still listed.
            if (std::find(managers_.begin(), managers_.end(), manager) != managers_.end()) {
                deliver(*manager);
            }
        }
    });
}

}  // namespace Platform
