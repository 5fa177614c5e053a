#pragma once

#include "platform/sdk/PlaceManagerDelegate.h"

namespace Tessrin::IOS {

// Receives the proximity service's place events and writes each one to the console; keeps nothing.
class GimbalPlaceManagerDelegate : public Platform::PlaceManagerDelegate {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_GimbalPlaceManagerDelegate";

    void DidBeginVisit(Platform::PlaceManager& manager, const Platform::Visit& visit) override;
    void DidEndVisit(Platform::PlaceManager& manager, const Platform::Visit& visit) override;
    void DidDetectLocation(Platform::PlaceManager& manager, const Platform::Location& location) override;
};

}  // namespace Tessrin::IOS
