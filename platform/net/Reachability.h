#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Platform {

// The reachability flag word of a probe.
using ReachabilityFlags = std::uint32_t;

namespace ReachabilityFlag {
inline constexpr ReachabilityFlags Reachable = 0x2;
inline constexpr ReachabilityFlags ConnectionRequired = 0x4;
inline constexpr ReachabilityFlags IsDirect = 0x20000;
inline constexpr ReachabilityFlags IsWwan = 0x40000;
}  // namespace ReachabilityFlag

// One watched target (a host name or an IPv4 address). Reading the flags is synchronous; once
// scheduled, every change the backend reports reaches the callback through the main loop, never
// inside the backend's own notification.
class ReachabilityProbe : public std::enable_shared_from_this<ReachabilityProbe> {
public:
    using Callback = std::function<void(ReachabilityFlags)>;

    virtual ~ReachabilityProbe() = default;

    // Nothing when the flags cannot be read.
    virtual std::optional<ReachabilityFlags> Flags() const = 0;

    // Set before scheduling; the callback is not replaced while changes may arrive.
    void SetCallback(Callback callback);
    // From now on changes are delivered; the probe stays scheduled while it lives.
    void ScheduleOnMainLoop();
    bool IsScheduled() const { return scheduled_.load(); }

protected:
    // Called by the backend, from any thread, when the target's flags changed.
    void ReportChange(ReachabilityFlags flags);

private:
    std::shared_ptr<const Callback> callback_;
    std::atomic<bool> scheduled_ = false;
};

// The network-reachability service of the platform: makes probes.
class Reachability {
public:
    using Address = std::array<std::uint8_t, 4>;

    virtual ~Reachability() = default;

    // The installed backend's service.
    static Reachability& Current();

    // Nothing when the host name cannot be probed.
    virtual std::shared_ptr<ReachabilityProbe> CreateForHostName(const std::string& hostName) = 0;
    virtual std::shared_ptr<ReachabilityProbe> CreateForAddress(const Address& address) = 0;
};

}  // namespace Platform
