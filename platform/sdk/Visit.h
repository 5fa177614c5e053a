#pragma once

#include <memory>

#include "platform/sdk/Place.h"

namespace Platform {

// A visit of a watched place, as the proximity service reports it; the place may be absent.
struct Visit {
    std::shared_ptr<const Place> VisitedPlace;
};

}  // namespace Platform
