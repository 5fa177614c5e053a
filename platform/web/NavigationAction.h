#pragma once

#include "platform/foundation/UrlRequest.h"

namespace Platform {

// Navigation types keep the phone's values.
enum class NavigationType : int {
    LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1,
};

struct NavigationAction {
    UrlRequest request;
    NavigationType navigationType = NavigationType::Other;
    // False for a request to open a new window (no target frame).
    bool hasTargetFrame = true;
    bool targetIsMainFrame = true;
};

}  // namespace Platform
