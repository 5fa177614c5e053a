#pragma once

#include "platform/core/ClassRegistry.h"
#include "platform/location/Location.h"
#include "platform/sdk/Visit.h"

namespace Platform {

class PlaceManager;

// The proximity service's place events, delivered on the main loop; a delegate overrides the ones it wants.
class PlaceManagerDelegate : public Object {
public:
    virtual void DidBeginVisit(PlaceManager& /*manager*/, const Visit& /*visit*/) {}
    virtual void DidEndVisit(PlaceManager& /*manager*/, const Visit& /*visit*/) {}
    virtual void DidDetectLocation(PlaceManager& /*manager*/, const Location& /*location*/) {}
};

}  // namespace Platform
