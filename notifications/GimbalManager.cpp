#include "notifications/GimbalManager.h"

#include "platform/location/LocationManager.h"
#include "platform/sdk/ProximityService.h"

namespace Tessrin::IOS {

GimbalManager::GimbalManager()
    : PlaceDelegate(std::make_shared<GimbalPlaceManagerDelegate>()),
      PlaceManager(std::make_shared<Platform::PlaceManager>()) {
    PlaceManager->SetDelegate(PlaceDelegate);
}

void GimbalManager::DidChangeAuthorizationStatus(Platform::LocationManager& /*manager*/, int status) {
    if (status == Platform::LocationManager::kAuthorizedAlways) {
        Start();
    }
}

void GimbalManager::Start() {
    auto& service = Platform::ProximityService::Shared();
    service.Start();
    service.StartPlaceMonitoring();
    service.StartCommunications();
}

}  // namespace Tessrin::IOS
