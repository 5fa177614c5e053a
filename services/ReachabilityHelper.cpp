/*
 * Turns the platform's reachability flags into yes/no answers and NetworkStatus values for a
 * configured host, the default route and the link-local Wi-Fi network. The status methods read
 * their flags through static probes that are created and scheduled on first use and then reused. A
 * scheduled probe calls back into RaiseChanged, which notifies the handlers held in the shared
 * Changed event; they get no status and have to query it again.
 */
#include "services/ReachabilityHelper.h"

#include "resources/Texts.h"

namespace Tessrin::IOS {

namespace Flag = Platform::ReachabilityFlag;

Platform::Event<const void*> ReachabilityHelper::Changed;
std::shared_ptr<Platform::ReachabilityProbe> ReachabilityHelper::adHocWiFiProbe_;
std::shared_ptr<Platform::ReachabilityProbe> ReachabilityHelper::defaultRouteProbe_;
std::shared_ptr<Platform::ReachabilityProbe> ReachabilityHelper::remoteHostProbe_;

std::string ReachabilityHelper::HostName() {
    return Texts::ReachabilityProbeHost;
}

// A route that still needs a connection counts only over WWAN: Reachable with ConnectionRequired
// gives false, the same pair plus IsWwan gives true. Without Reachable the result is false
// whatever else is set.
bool ReachabilityHelper::IsReachableWithoutRequiringConnection(Flags flags) {
    const bool reachable = (flags & Flag::Reachable) != 0;
    const bool noConnectionRequired = (flags & Flag::ConnectionRequired) == 0;
    return reachable && (noConnectionRequired || (flags & Flag::IsWwan) != 0);
}

bool ReachabilityHelper::IsHostReachable(const std::string& host) {
    if (host.empty()) {
        return false;
    }
    const auto probe = Platform::Reachability::Current().CreateForHostName(host);
    const auto flags = probe ? probe->Flags() : std::nullopt;
    return flags && IsReachableWithoutRequiringConnection(*flags);
}

void ReachabilityHelper::AddChangedHandler(ChangedHandler handler, const void* key) {
    Changed.Add(std::move(handler), key);
}

void ReachabilityHelper::RemoveChangedHandler(const void* key) {
    Changed.Remove(key);
}

void ReachabilityHelper::RaiseChanged(Flags) {
    Changed.Raise(nullptr);
}

// Passes a null probe straight through, so the caller's static stays null and its next query tries
// to create the probe again.
std::shared_ptr<Platform::ReachabilityProbe> ReachabilityHelper::Schedule(
    std::shared_ptr<Platform::ReachabilityProbe> probe) {
    if (probe) {
        probe->SetCallback(&ReachabilityHelper::RaiseChanged);
        probe->ScheduleOnMainLoop();
    }
    return probe;
}

// Two outcomes share false: unreadable flags leave the caller's value untouched, whereas flags
// that were read are stored even when they don't count as reachable. InternetConnectionStatus
// depends on this difference.
bool ReachabilityHelper::ReadAvailability(const std::shared_ptr<Platform::ReachabilityProbe>& probe,
                                          Flags& flags) {
    const auto read = probe ? probe->Flags() : std::nullopt;
    if (!read) {
        return false;
    }
    flags = *read;
    return IsReachableWithoutRequiringConnection(flags);
}

bool ReachabilityHelper::IsAdHocWiFiNetworkAvailable(Flags& flags) {
    if (!adHocWiFiProbe_) {
        adHocWiFiProbe_ = Schedule(Platform::Reachability::Current().CreateForAddress({169, 254, 0, 0}));
    }
    return ReadAvailability(adHocWiFiProbe_, flags);
}

bool ReachabilityHelper::IsNetworkAvailable(Flags& flags) {
    if (!defaultRouteProbe_) {
        defaultRouteProbe_ = Schedule(Platform::Reachability::Current().CreateForAddress({0, 0, 0, 0}));
    }
    return ReadAvailability(defaultRouteProbe_, flags);
}

NetworkStatus ReachabilityHelper::RemoteHostStatus() {
    std::optional<Flags> flags;
    if (!remoteHostProbe_) {
        auto probe = Platform::Reachability::Current().CreateForHostName(HostName());
        // Read before std::move empties the local pointer; if no probe was created, the flags stay
        // unset and the answer is NotReachable.
        flags = probe ? probe->Flags() : std::nullopt;
        remoteHostProbe_ = Schedule(std::move(probe));
    } else {
        flags = remoteHostProbe_->Flags();
    }
    if (!flags || !IsReachableWithoutRequiringConnection(*flags)) {
        return NetworkStatus::NotReachable;
    }
    return (*flags & Flag::IsWwan) != 0 ? NetworkStatus::ReachableViaCarrierDataNetwork
                                        : NetworkStatus::ReachableViaWiFiNetwork;
}

NetworkStatus ReachabilityHelper::InternetConnectionStatus() {
    // Zero must be the starting value: a failed read leaves it in place, and the flags == 0 test
    // below then reports NotReachable.
    Flags flags = 0;
    const bool available = IsNetworkAvailable(flags);
    if (available && (flags & Flag::IsDirect) != 0) {
        return NetworkStatus::NotReachable;
    }
    // The flags decide from here on, also when the default route was not available.
    if ((flags & Flag::IsWwan) != 0) {
        return NetworkStatus::ReachableViaCarrierDataNetwork;
    }
    if (flags == 0) {
        return NetworkStatus::NotReachable;
    }
    return NetworkStatus::ReachableViaWiFiNetwork;
}

NetworkStatus ReachabilityHelper::LocalWifiConnectionStatus() {
    Flags flags = 0;
    // The call fills flags before && evaluates the IsDirect test, so the order of the two operands
    // matters.
    if (IsAdHocWiFiNetworkAvailable(flags) && (flags & Flag::IsDirect) != 0) {
        return NetworkStatus::ReachableViaWiFiNetwork;
    }
    return NetworkStatus::NotReachable;
}

}  // namespace Tessrin::IOS
