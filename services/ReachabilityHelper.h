#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/net/Reachability.h"
#include "services/NetworkStatus.h"

namespace Tessrin::IOS {

// Classifies reachability flags and watches the portal host, the ad-hoc Wi-Fi network and the default
// route. The probes are made on first use, on the main thread, and stay scheduled for the process;
// every change they report raises one process-wide Changed event (no sender, no flags).
class ReachabilityHelper {
public:
    using Flags = Platform::ReachabilityFlags;
    using ChangedHandler = std::function<void(const void* sender)>;

    // The configured probe host, read when used (deployment overrides apply after static start-up).
    static std::string HostName();

    static bool IsReachableWithoutRequiringConnection(Flags flags);
    // Probes once and keeps nothing; false for an empty host or unreadable flags.
    static bool IsHostReachable(const std::string& host);

    // Safe from any thread; the key identifies the handler for removal.
    static void AddChangedHandler(ChangedHandler handler, const void* key);
    static void RemoveChangedHandler(const void* key);
    static void RaiseChanged(Flags flags);

    static bool IsAdHocWiFiNetworkAvailable(Flags& flags);
    static bool IsNetworkAvailable(Flags& flags);

    static NetworkStatus RemoteHostStatus();
    static NetworkStatus InternetConnectionStatus();
    static NetworkStatus LocalWifiConnectionStatus();

private:
    static std::shared_ptr<Platform::ReachabilityProbe> Schedule(
        std::shared_ptr<Platform::ReachabilityProbe> probe);
    static bool ReadAvailability(const std::shared_ptr<Platform::ReachabilityProbe>& probe, Flags& flags);

    static Platform::Event<const void*> Changed;
    static std::shared_ptr<Platform::ReachabilityProbe> adHocWiFiProbe_;
    static std::shared_ptr<Platform::ReachabilityProbe> defaultRouteProbe_;
    static std::shared_ptr<Platform::ReachabilityProbe> remoteHostProbe_;
};

}  // namespace Tessrin::IOS
