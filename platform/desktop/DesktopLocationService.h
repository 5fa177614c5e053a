#pragma once

#include "platform/core/Console.h"
#include "platform/location/LocationManager.h"
#include "platform/location/LocationService.h"

namespace Platform::Desktop {

// No position source is used on the desktop: location services read as off and every request for
// access is answered "denied" (2), so the application takes its no-location paths.
class DesktopLocationService final : public LocationService {
public:
    int AuthorizationStatus() const override { return LocationManager::kDenied; }
    bool LocationServicesEnabled() const override { return false; }
    void RequestAuthorization(LocationManager& /*manager*/, bool /*always*/) override {
        PostAuthorizationChanged(LocationManager::kDenied);
    }
    void StartUpdating(LocationManager& /*manager*/) override {
        Console::WriteLine("Location: no position source on this desktop");
    }
    void StopUpdating(LocationManager& /*manager*/) override {}
    std::optional<Location> LastLocation() const override { return std::nullopt; }
};

}  // namespace Platform::Desktop
