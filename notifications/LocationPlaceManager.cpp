#include "notifications/LocationPlaceManager.h"

#include <cstdlib>
#include <exception>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/sdk/ProximityService.h"
#include "platform/ui/Device.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

// The major component of the system version as an integer ("9.3" -> 9, "10.0" -> 10).
int SystemMajorVersion() {
    const std::string& version = Platform::Device::Current().SystemVersion();
    return std::atoi(version.c_str());
}

std::string LocationsText(const std::vector<Platform::Location>& locations) {
    std::string text = "[";
    for (std::size_t i = 0; i < locations.size(); ++i) {
        text += (i == 0 ? "" : ", ") + locations[i].Description();
    }
    return text + "]";
}

}  // namespace

LocationPlaceManager::LocationPlaceManager() {
    try {
        SetUp();
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(Texts::LocationSetupErrorPrefix + e.what());
    }
}

LocationPlaceManager::~LocationPlaceManager() {
    if (locationManager_) {
        locationManager_->LocationsUpdated.Remove(this);
    }
}

void LocationPlaceManager::SetUp() {
    PlaceDelegate = std::make_shared<GimbalPlaceManagerDelegate>();
    PlaceManager = std::make_shared<Platform::PlaceManager>();
    PlaceManager->SetDelegate(PlaceDelegate);

    locationManager_ = std::make_shared<Platform::LocationManager>();
    locationManager_->SetPausesLocationUpdatesAutomatically(false);
    locationManager_->SetDesiredAccuracy(kAccuracyMetres);
    locationManager_->SetDistanceFilter(kDistanceFilterMetres);

    const int major = SystemMajorVersion();
    if (major >= 8) {
        locationManager_->RequestWhenInUseAuthorization();
        locationManager_->RequestAlwaysAuthorization();
    }
    // Older systems have no background setting to touch.
    if (major >= 9) {
        locationManager_->SetAllowsBackgroundLocationUpdates(false);
    }
}

Platform::LocationManager& LocationPlaceManager::RequireLocationManager() const {
    if (!locationManager_) {
        throw Platform::Error("the location manager was not set up");
    }
    return *locationManager_;
}

void LocationPlaceManager::StartLocationUpdates() {
    if (!Platform::LocationManager::LocationServicesEnabled()) {
        return;
    }
    Platform::LocationManager& manager = RequireLocationManager();
    manager.SetDesiredAccuracy(kAccuracyMetres);
    manager.SetDistanceFilter(kDistanceFilterMetres);
    manager.LocationsUpdated.Add(
        [this](Platform::LocationManager& sender, const std::vector<Platform::Location>& locations) {
            OnLocationsUpdated(sender, locations);
        },
        this);
    manager.StartUpdatingLocation();
    // The system may not know a position yet; then there is nothing to write.
    if (const auto location = manager.CurrentLocation()) {
        Platform::Console::WriteLine(Platform::CoordinateText(location->Latitude) + Texts::PayloadSeparator +
                                     Platform::CoordinateText(location->Longitude));
    }
}

void LocationPlaceManager::StopLocationUpdates() {
    if (!Platform::LocationManager::LocationServicesEnabled()) {
        return;
    }
    Platform::LocationManager& manager = RequireLocationManager();
    manager.LocationsUpdated.Remove(this);
    manager.StopUpdatingLocation();
}

void LocationPlaceManager::StartProximityService() {
    auto& service = Platform::ProximityService::Shared();
    service.Start();
    service.StartPlaceMonitoring();
    service.StartCommunications();
}

void LocationPlaceManager::OnLocationsUpdated(Platform::LocationManager& /*sender*/,
                                              const std::vector<Platform::Location>& locations) {
    Platform::Console::WriteLine(Texts::LocationsUpdatedPrefix + LocationsText(locations));
}

}  // namespace Tessrin::IOS
