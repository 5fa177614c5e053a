#pragma once

#include "platform/net/ConnectivityService.h"

namespace Platform::Sim {

// Network access as the test sets it; starts with internet access.
class SimConnectivityService final : public ConnectivityService {
public:
    int NetworkAccess() const override { return access_; }

    // Changes the level and raises the changed event, as the platform would.
    void SetNetworkAccess(int access) {
        access_ = access;
        ConnectivityChanged.Raise(this, ConnectivityChangedArgs{access});
    }
    // Changes the level without an event (a stale reading).
    void SetNetworkAccessQuietly(int access) { access_ = access; }

private:
    int access_ = kInternetAccess;
};

}  // namespace Platform::Sim
