// The proximity service set-up that the container runs when its view loads.
#include "notifications/LocationPlaceManager.h"
#include "platform/core/Error.h"
#include "platform/location/LocationManager.h"
#include "platform/sdk/ProximityService.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "shell/AppDelegate.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

void TessrinWkController::SetUpProximity() {
    try {
        const Platform::ProximityService::Options options{
            {Texts::ProximityOptionKey, Texts::ProximityOptionValue}};
        auto& proximity = Platform::ProximityService::Shared();
        // The key is a secret setting: handed over, never logged.
        proximity.SetApiKey(AppDelegate::ProximityApiKey.value_or(""), options);
        if (Platform::LocationManager::AuthorizationStatus() ==
            Platform::LocationManager::kAuthorizedAlways) {
            if (!LocationPlaces) {
                throw Platform::Error("the location place manager does not exist");
            }
            LocationPlaceManager::StartProximityService();
        }
        proximity.UpdateConfiguration();
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

}  // namespace Tessrin::IOS::Views
