/*
 * Values in which ReachabilityHelper reports its host, internet and local Wi-Fi queries.
 */
#pragma once

#include <cstdint>

namespace Tessrin::IOS {

enum class NetworkStatus : std::int32_t {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaWiFiNetwork = 2,
};

}  // namespace Tessrin::IOS
