#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/core/Task.h"
#include "platform/ui/Rect.h"
#include "platform/web/WebView.h"

namespace Tessrin::IOS::Views {

// What the secondary browser and the document viewer do alike: the 375 x 667 reference layout on the
// application window, the offline alert, the activity overlay switch and the extended user agent.
class SecondaryViewSupport {
public:
    SecondaryViewSupport() = delete;

    static double ScaleWidth(double value);
    static double ScaleHeight(double value);
    // The width capped at 500 points.
    static double ScaleCapped(double value);

    static void ShowOfflineAlert();
    // Reads the connected flag; on a change, runs onOnline or shows the offline alert, and remembers it.
    static void FollowConnectivity(bool& isConnected, std::optional<bool>& lastConnected,
                                   const std::function<void()>& onOnline);
    static void SetIndicatorVisible(bool show, bool force);
    // The engine's user agent with the device's suffix; a failure leaves the user agent as it was.
    static Platform::Task<void> ApplyUserAgentAsync(std::shared_ptr<Platform::WebView> webView);
};

}  // namespace Tessrin::IOS::Views
