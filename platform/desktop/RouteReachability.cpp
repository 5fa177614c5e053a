/*
 * Judges reachability from the local network state alone, without contacting the target or
 * resolving its name. Probes compute their flags from the target text, the kernel's route tables
 * and the interface addresses. When GLib's network monitor signals a change, the live probes are
 * computed again, and those whose flags differ report it. The probe list is guarded by a mutex,
 * which is released before the probes run.
 */
#include "platform/desktop/RouteReachability.h"

#include <arpa/inet.h>
#include <gio/gio.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <fstream>
#include <sstream>

namespace Platform::Desktop {
namespace {

// Looks for an IPv4 default route first and reads the IPv6 table only if there is none. A table
// that cannot be opened yields no lines and so counts as having no route.
bool HasDefaultRoute() {
    std::ifstream ipv4("/proc/net/route");
    std::string line;
    std::getline(ipv4, line);  // header
    while (std::getline(ipv4, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway;
        unsigned flags = 0;
        fields >> iface >> destination >> gateway >> std::hex >> flags;
        if (destination == "00000000" && (flags & 0x1U) != 0 && iface != "lo") {
            return true;
        }
    }
    std::ifstream ipv6("/proc/net/ipv6_route");
    while (std::getline(ipv6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
        fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >>
            flags >> iface;
        // The length test must come first: a truncated line leaves flags empty, and stoul throws
        // on an empty string.
        const bool rejected = flags.size() == 8 && (std::stoul(flags, nullptr, 16) & 0x0200U) != 0;
        // A destination of 32 zero digits with prefix length 00 is ::/0, the IPv6 default route.
        if (destination == std::string(32, '0') && prefix == "00" && iface != "lo" && !rejected) {
            return true;
        }
    }
    return false;
}

bool HasLinkLocalAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return false;
    }
    bool found = false;
    for (ifaddrs* it = list; it != nullptr && !found; it = it->ifa_next) {
        // getifaddrs may list an interface without an address, so the null test has to precede the
        // family test.
        if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET || (it->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        const auto address = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
        found = (address >> 16) == 0xA9FEU;  // 169.254.0.0/16
    }
    freeifaddrs(list);
    return found;
}

}  // namespace

class RouteReachability::Probe final : public ReachabilityProbe {
public:
    // last_ is computed from target_, which works because target_ is declared first and is
    // therefore initialised first.
    explicit Probe(std::string target) : target_(std::move(target)), last_(FlagsFor(target_)) {}

    std::optional<ReachabilityFlags> Flags() const override { return FlagsFor(target_); }

    // Compares with the flags last reported, or those at creation, so a network signal that leaves
    // them equal stays silent. Flags() does not touch last_, so reading it never hides a change
    // from here.
    void Recheck() {
        const ReachabilityFlags now = FlagsFor(target_);
        if (now != last_) {
            last_ = now;
            ReportChange(now);
        }
    }

private:
    std::string target_;
    ReachabilityFlags last_;
};

RouteReachability::RouteReachability()
    : monitor_(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()))) {
    g_signal_connect(monitor_, "network-changed", G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer self) {
                         static_cast<RouteReachability*>(self)->NetworkChanged();
                     }),
                     this);
}

RouteReachability::~RouteReachability() {
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_object_unref(monitor_);
}

ReachabilityFlags RouteReachability::FlagsFor(const std::string& target) {
    in_addr parsed{};
    const bool isAddress = inet_pton(AF_INET, target.c_str(), &parsed) == 1;
    if (!isAddress && target.empty()) {
        return 0;
    }
    if (target == "localhost" || (isAddress && (ntohl(parsed.s_addr) >> 24) == 127)) {
        return ReachabilityFlag::Reachable | ReachabilityFlag::IsDirect;
    }
    if (isAddress && (ntohl(parsed.s_addr) >> 16) == 0xA9FEU) {
        return HasLinkLocalAddress() ? ReachabilityFlag::Reachable | ReachabilityFlag::IsDirect : 0;
    }
    return HasDefaultRoute() ? ReachabilityFlag::Reachable : 0;
}

std::shared_ptr<ReachabilityProbe> RouteReachability::CreateForHostName(const std::string& hostName) {
    if (hostName.empty()) {
        return nullptr;
    }
    auto probe = std::make_shared<Probe>(hostName);
    const std::lock_guard lock(mutex_);
    // The list holds weak pointers: the caller's shared pointer alone decides how long the probe
    // lives.
    probes_.push_back(probe);
    return probe;
}

std::shared_ptr<ReachabilityProbe> RouteReachability::CreateForAddress(const Address& address) {
    const std::string dotted = std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
                               std::to_string(address[2]) + "." + std::to_string(address[3]);
    auto probe = std::make_shared<Probe>(dotted);
    const std::lock_guard lock(mutex_);
    probes_.push_back(probe);
    return probe;
}

void RouteReachability::NetworkChanged() {
    // Strong references keep the probes alive through the recheck, which runs after the lock is
    // released so that code reacting to a change can create another probe without blocking on
    // mutex_.
    std::vector<std::shared_ptr<Probe>> live;
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(probes_, [](const std::weak_ptr<Probe>& p) { return p.expired(); });
        for (const auto& weak : probes_) {
            if (auto probe = weak.lock()) {
                live.push_back(std::move(probe));
            }
        }
    }
    for (const auto& probe : live) {
        probe->Recheck();
    }
}

}  // namespace Platform::Desktop
