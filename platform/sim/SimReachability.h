#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/Reachability.h"

namespace Platform::Sim {

// Reachability as the test scripts it. Targets are named by host name or dotted address
// ("169.254.0.0", "0.0.0.0"); a target nobody set reads as flags 0.
class SimReachability final : public Reachability {
public:
    static constexpr const char* kAdHocTarget = "169.254.0.0";
    static constexpr const char* kDefaultRouteTarget = "0.0.0.0";

    std::shared_ptr<ReachabilityProbe> CreateForHostName(const std::string& hostName) override;
    std::shared_ptr<ReachabilityProbe> CreateForAddress(const Address& address) override;

    // Test data.
    void SetFlags(const std::string& target, ReachabilityFlags flags);
    // Reading the target's flags fails from now on.
    void SetUnreadable(const std::string& target);
    // Host names that cannot be probed at all (no probe is made).
    void RefuseHostName(const std::string& hostName);

    // Reports a change of the target to every live probe of it (delivered through the main loop).
    void FireChange(const std::string& target);

    // Recorded: the targets of every probe made, in order.
    const std::vector<std::string>& CreatedProbes() const { return created_; }

private:
    class Probe;

    std::shared_ptr<ReachabilityProbe> Create(const std::string& target);

    std::map<std::string, std::optional<ReachabilityFlags>> flags_;
    std::vector<std::string> refused_;
    std::vector<std::string> created_;
    std::vector<std::weak_ptr<Probe>> probes_;
};

}  // namespace Platform::Sim
