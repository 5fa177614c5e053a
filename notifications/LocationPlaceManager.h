#pragma once

#include <memory>
#include <vector>

#include "notifications/GimbalPlaceManagerDelegate.h"
#include "platform/location/LocationManager.h"
#include "platform/sdk/PlaceManager.h"

namespace Tessrin::IOS {

// Pairs the platform location manager (10-metre accuracy) with the proximity service's place manager
// and the application's place delegate. The web container keeps one; main thread only.
class LocationPlaceManager {
public:
    static constexpr double kAccuracyMetres = 10;
    static constexpr double kDistanceFilterMetres = 10;

    // Never throws: a failing step is written to the console and what was made before it is kept, so
    // each member below may be null after a failed set-up.
    LocationPlaceManager();
    ~LocationPlaceManager();
    LocationPlaceManager(const LocationPlaceManager&) = delete;
    LocationPlaceManager& operator=(const LocationPlaceManager&) = delete;

    const std::shared_ptr<Platform::LocationManager>& LocationManager() const { return locationManager_; }
    std::shared_ptr<Platform::PlaceManager> PlaceManager;
    std::shared_ptr<GimbalPlaceManagerDelegate> PlaceDelegate;

    // Both do nothing while location services are off.
    void StartLocationUpdates();
    void StopLocationUpdates();

    // Starts the proximity service, its place monitoring and its communications, in this order.
    static void StartProximityService();

    void OnLocationsUpdated(Platform::LocationManager& sender,
                            const std::vector<Platform::Location>& locations);

private:
    void SetUp();
    // Throws Error when the set-up failed before the location manager was made.
    Platform::LocationManager& RequireLocationManager() const;

    std::shared_ptr<Platform::LocationManager> locationManager_;
};

}  // namespace Tessrin::IOS
