#include "platform/location/LocationManager.h"

#include "platform/core/Backend.h"
#include "platform/location/LocationService.h"

namespace Platform {

LocationManager::LocationManager() : service_(Backend::GetShared<LocationService>()) {
    service_->Attach(this);
}

LocationManager::~LocationManager() {
    if (updating_) {
        service_->StopUpdating(*this);
    }
    service_->Detach(this);
}

int LocationManager::AuthorizationStatus() {
    return LocationService::Shared().AuthorizationStatus();
}

bool LocationManager::LocationServicesEnabled() {
    return LocationService::Shared().LocationServicesEnabled();
}

void LocationManager::RequestWhenInUseAuthorization() {
    service_->RequestAuthorization(*this, false);
}

void LocationManager::RequestAlwaysAuthorization() {
    service_->RequestAuthorization(*this, true);
}

void LocationManager::StartUpdatingLocation() {
    updating_ = true;
    service_->StartUpdating(*this);
}

void LocationManager::StopUpdatingLocation() {
    updating_ = false;
    service_->StopUpdating(*this);
}

std::optional<Location> LocationManager::CurrentLocation() const {
    return service_->LastLocation();
}

void LocationManager::NotifyAuthorizationChanged(int status) {
    if (const auto delegate = delegate_.lock()) {
        delegate->DidChangeAuthorizationStatus(*this, status);
    }
    AuthorizationChanged.Raise(*this, status);
}

void LocationManager::NotifyLocationsUpdated(const std::vector<Location>& locations) {
    if (const auto delegate = delegate_.lock()) {
        delegate->DidUpdateLocations(*this, locations);
    }
    LocationsUpdated.Raise(*this, locations);
}

}  // namespace Platform
