#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/location/LocationService.h"

namespace Platform::Sim {

// The simulated system location service. A test sets the authorisation status and whether location
// services are on, and delivers positions; requests and updates are recorded. Reports reach the
// managers through the main loop (RunUntilIdle).
class SimLocationService final : public LocationService {
public:
    int AuthorizationStatus() const override { return status_; }
    bool LocationServicesEnabled() const override { return enabled_; }
    void RequestAuthorization(LocationManager& /*manager*/, bool always) override {
        requests_.push_back(always ? "always" : "when-in-use");
    }
    void StartUpdating(LocationManager& /*manager*/) override { ++updatingManagers_; }
    void StopUpdating(LocationManager& /*manager*/) override { --updatingManagers_; }
    std::optional<Location> LastLocation() const override { return last_; }

    // The user's answer or a change in the Settings app; every manager hears of it.
    void SetAuthorizationStatus(int status) {
        status_ = status;
        PostAuthorizationChanged(status);
    }
    void SetLocationServicesEnabled(bool enabled) { enabled_ = enabled; }
    // A new fix: becomes the last location and goes to every manager that is updating.
    void DeliverLocations(std::vector<Location> locations) {
        if (!locations.empty()) {
            last_ = locations.back();
        }
        PostLocationsUpdated(std::move(locations));
    }
    void ForgetLocation() { last_.reset(); }

    // "when-in-use" / "always", in the order asked.
    const std::vector<std::string>& AuthorizationRequests() const { return requests_; }
    int UpdatingManagers() const { return updatingManagers_; }

private:
    int status_ = 0;
    bool enabled_ = true;
    std::optional<Location> last_;
    std::vector<std::string> requests_;
    int updatingManagers_ = 0;
};

}  // namespace Platform::Sim
