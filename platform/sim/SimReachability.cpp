/*
 * Answers reachability queries from flags that a test sets per target name. Each probe looks its
 * flags up in the owner at the time of reading, so a later SetFlags shows through existing probes,
 * and the owner must outlive them. Setting flags notifies nobody; FireChange does that separately.
 */
#include "platform/sim/SimReachability.h"

#include <algorithm>

namespace Platform::Sim {

class SimReachability::Probe final : public ReachabilityProbe {
public:
    Probe(const SimReachability& owner, std::string target) : owner_(owner), target_(std::move(target)) {}

    std::optional<ReachabilityFlags> Flags() const override {
        const auto it = owner_.flags_.find(target_);
        // A missing entry reads as 0, whereas an entry holding nullopt is passed on as a failed
        // read.
        return it == owner_.flags_.end() ? std::optional<ReachabilityFlags>(0) : it->second;
    }

    const std::string& Target() const { return target_; }
    void Changed(ReachabilityFlags flags) { ReportChange(flags); }

private:
    const SimReachability& owner_;
    std::string target_;
};

std::shared_ptr<ReachabilityProbe> SimReachability::CreateForHostName(const std::string& hostName) {
    if (hostName.empty() || std::find(refused_.begin(), refused_.end(), hostName) != refused_.end()) {
        return nullptr;
    }
    return Create(hostName);
}

std::shared_ptr<ReachabilityProbe> SimReachability::CreateForAddress(const Address& address) {
    // Joins the four parts with dots, so 169, 254, 0, 0 becomes the same key as kAdHocTarget.
    return Create(std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
                  std::to_string(address[2]) + "." + std::to_string(address[3]));
}

std::shared_ptr<ReachabilityProbe> SimReachability::Create(const std::string& target) {
    auto probe = std::make_shared<Probe>(*this, target);
    created_.push_back(target);
    // Held weakly so that a caller dropping its probe ends it; created_ still remembers the
    // target.
    probes_.push_back(probe);
    return probe;
}

void SimReachability::SetFlags(const std::string& target, ReachabilityFlags flags) {
    flags_[target] = flags;
}

void SimReachability::SetUnreadable(const std::string& target) {
    flags_[target] = std::nullopt;
}

void SimReachability::RefuseHostName(const std::string& hostName) {
    refused_.push_back(hostName);
}

void SimReachability::FireChange(const std::string& target) {
    const auto it = flags_.find(target);
    // A change report has to carry a value, so unset and unreadable targets both report 0.
    const ReachabilityFlags flags = it != flags_.end() && it->second ? *it->second : 0;
    for (const auto& weak : probes_) {
        if (const auto probe = weak.lock(); probe && probe->Target() == target) {
            probe->Changed(flags);
        }
    }
}

}  // namespace Platform::Sim
