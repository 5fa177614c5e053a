#pragma once

#include "platform/ui/Color.h"

namespace Tessrin::IOS::Views {

// The web container's fixed colours.
struct ContainerColors {
    // The container's view, the web view's background and the status label's text.
    static Platform::Color Background() { return Platform::Color::White(); }
    // Behind the launch image while it loads.
    static Platform::Color LaunchOverlay() { return Platform::Color::FromRgb(32, 32, 36); }
    static Platform::Color Toast() { return Platform::Color::Black(); }
    // Behind the status label's text where it shows over a page, whose colours may be as light as the text.
    static Platform::Color StatusOverPage() { return Platform::Color::FromRgb(32, 32, 36, 0.85); }
};

}  // namespace Tessrin::IOS::Views
