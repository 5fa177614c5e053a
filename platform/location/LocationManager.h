#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Event.h"
#include "platform/location/Location.h"
#include "platform/location/LocationManagerDelegate.h"

namespace Platform {

class LocationService;

// A location manager the application creates. It keeps its settings and delegate here and leaves the
// system's work to the backend's LocationService. Main thread only.
class LocationManager {
public:
    // Authorisation statuses keep the platform's values.
    static constexpr int kNotDetermined = 0;
    static constexpr int kRestricted = 1;
    static constexpr int kDenied = 2;
    static constexpr int kAuthorizedAlways = 3;
    static constexpr int kAuthorizedWhenInUse = 4;

    // Throws Error when the backend has no location service.
    LocationManager();
    ~LocationManager();
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;

    static int AuthorizationStatus();
    static bool LocationServicesEnabled();

    double DesiredAccuracy() const { return desiredAccuracy_; }
    void SetDesiredAccuracy(double metres) { desiredAccuracy_ = metres; }
    double DistanceFilter() const { return distanceFilter_; }
    void SetDistanceFilter(double metres) { distanceFilter_ = metres; }
    bool PausesLocationUpdatesAutomatically() const { return pausesAutomatically_; }
    void SetPausesLocationUpdatesAutomatically(bool pauses) { pausesAutomatically_ = pauses; }
    // Absent until set: older systems have no such setting, so the application only sets it on newer ones.
    std::optional<bool> AllowsBackgroundLocationUpdates() const { return allowsBackground_; }
    void SetAllowsBackgroundLocationUpdates(bool allows) { allowsBackground_ = allows; }

    void RequestWhenInUseAuthorization();
    void RequestAlwaysAuthorization();
    void StartUpdatingLocation();
    void StopUpdatingLocation();
    bool IsUpdatingLocation() const { return updating_; }
    // The last known position; none before the system has one.
    std::optional<Location> CurrentLocation() const;

    const std::weak_ptr<LocationManagerDelegate>& Delegate() const { return delegate_; }
    void SetDelegate(std::weak_ptr<LocationManagerDelegate> delegate) { delegate_ = std::move(delegate); }

    Event<LocationManager&, int> AuthorizationChanged;
    Event<LocationManager&, const std::vector<Location>&> LocationsUpdated;

    // Called by the location service on the main thread.
    void NotifyAuthorizationChanged(int status);
    void NotifyLocationsUpdated(const std::vector<Location>& locations);

private:
    std::shared_ptr<LocationService> service_;
    std::weak_ptr<LocationManagerDelegate> delegate_;
    double desiredAccuracy_ = 0;
    double distanceFilter_ = 0;
    bool pausesAutomatically_ = true;
    std::optional<bool> allowsBackground_;
    bool updating_ = false;
};

}  // namespace Platform
