#pragma once

#include <optional>
#include <vector>

#include "platform/location/Location.h"

namespace Platform {

class LocationManager;

// The backend's side of location: the system-wide answers and the work behind each manager. The base
// keeps the attached managers and hands them the system's reports on the main loop.
class LocationService {
public:
    virtual ~LocationService();

    static LocationService& Shared();

    virtual int AuthorizationStatus() const = 0;
    virtual bool LocationServicesEnabled() const = 0;
    virtual void RequestAuthorization(LocationManager& manager, bool always) = 0;
    virtual void StartUpdating(LocationManager& manager) = 0;
    virtual void StopUpdating(LocationManager& manager) = 0;
    // The last position the system knows; none before the first fix.
    virtual std::optional<Location> LastLocation() const = 0;

    // Managers attach themselves while they live (main thread).
    void Attach(LocationManager* manager);
    void Detach(LocationManager* manager);

protected:
    // Posted to the main loop, never run inside the caller.
    void PostAuthorizationChanged(int status);
    void PostLocationsUpdated(std::vector<Location> locations);

private:
    std::vector<LocationManager*> managers_;
};

}  // namespace Platform
