#pragma once

#include <vector>

#include "platform/core/ClassRegistry.h"
#include "platform/location/Location.h"

namespace Platform {

class LocationManager;

// Callbacks of a location manager, on the main thread; a delegate overrides the ones it wants.
class LocationManagerDelegate : public Object {
public:
    virtual void DidChangeAuthorizationStatus(LocationManager& /*manager*/, int /*status*/) {}
    virtual void DidUpdateLocations(LocationManager& /*manager*/,
                                    const std::vector<Location>& /*locations*/) {}
};

}  // namespace Platform
