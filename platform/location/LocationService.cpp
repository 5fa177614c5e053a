#include "platform/location/LocationService.h"

#include <algorithm>

#include "platform/core/Backend.h"
#include "platform/core/MainLoop.h"
#include "platform/location/LocationManager.h"

namespace Platform {

LocationService::~LocationService() = default;

LocationService& LocationService::Shared() {
    return Backend::Get<LocationService>();
}

void LocationService::Attach(LocationManager* manager) {
    managers_.push_back(manager);
}

void LocationService::Detach(LocationManager* manager) {
    std::erase(managers_, manager);
}

// Each delivery walks the managers attached at that moment, so one destroyed meanwhile is not reached.
void LocationService::PostAuthorizationChanged(int status) {
    MainLoop::Current().Post([this, status] {
        const auto managers = managers_;
        for (LocationManager* manager : managers) {
            if (std::find(managers_.begin(), managers_.end(), manager) != managers_.end()) {
                manager->NotifyAuthorizationChanged(status);
            }
        }
    });
}

void LocationService::PostLocationsUpdated(std::vector<Location> locations) {
    MainLoop::Current().Post([this, locations = std::move(locations)] {
        const auto managers = managers_;
        for (LocationManager* manager : managers) {
            const bool attached = std::find(managers_.begin(), managers_.end(), manager) != managers_.end();
            if (attached && manager->IsUpdatingLocation()) {
                manager->NotifyLocationsUpdated(locations);
            }
        }
    });
}

}  // namespace Platform
