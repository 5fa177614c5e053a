#pragma once

#include <memory>

#include "notifications/GimbalPlaceManagerDelegate.h"
#include "platform/location/LocationManagerDelegate.h"
#include "platform/sdk/PlaceManager.h"

namespace Tessrin::IOS {

// A location-manager delegate that starts the proximity service once the user allows location access
// at all times. No flow of the application creates one yet; it is registered for the platform.
class GimbalManager : public Platform::LocationManagerDelegate {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_GimbalManager";

    GimbalManager();

    std::shared_ptr<GimbalPlaceManagerDelegate> PlaceDelegate;
    std::shared_ptr<Platform::PlaceManager> PlaceManager;

    // Status 3 (always) starts the service; when-in-use and every other status do nothing.
    void DidChangeAuthorizationStatus(Platform::LocationManager& manager, int status) override;
    void Start();
};

}  // namespace Tessrin::IOS
