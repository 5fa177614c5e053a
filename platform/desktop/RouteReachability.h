#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/Reachability.h"

typedef struct _GNetworkMonitor GNetworkMonitor;

namespace Platform::Desktop {

// Reachability read from the kernel's routing table and interface addresses: a target is reachable
// when a route leads there (host names by the default route, without a blocking name lookup);
// link-local and loopback targets are direct. GIO's network monitor tells when to look again.
class RouteReachability final : public Reachability {
public:
    RouteReachability();
    ~RouteReachability() override;
    RouteReachability(const RouteReachability&) = delete;
    RouteReachability& operator=(const RouteReachability&) = delete;

    std::shared_ptr<ReachabilityProbe> CreateForHostName(const std::string& hostName) override;
    std::shared_ptr<ReachabilityProbe> CreateForAddress(const Address& address) override;

    // The flags of a dotted IPv4 address or a host name as the system reads them now.
    static ReachabilityFlags FlagsFor(const std::string& target);

private:
    class Probe;

    void NetworkChanged();

    GNetworkMonitor* monitor_;
    std::mutex mutex_;
    std::vector<std::weak_ptr<Probe>> probes_;
};

}  // namespace Platform::Desktop
