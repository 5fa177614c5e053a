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

// The platform's name of a navigation type ("LinkActivated", ..., "Other").
constexpr const char* NavigationTypeName(NavigationType type) {
    switch (type) {
        case NavigationType::LinkActivated:
            return "LinkActivated";
        case NavigationType::FormSubmitted:
            return "FormSubmitted";
        case NavigationType::BackForward:
            return "BackForward";
        case NavigationType::Reload:
            return "Reload";
        case NavigationType::FormResubmitted:
            return "FormResubmitted";
        case NavigationType::Other:
            break;
    }
    return "Other";
}

struct NavigationAction {
    UrlRequest request;
    NavigationType navigationType = NavigationType::Other;
    // False for a request to open a new window (no target frame).
    bool hasTargetFrame = true;
    bool targetIsMainFrame = true;
};

}  // namespace Platform
