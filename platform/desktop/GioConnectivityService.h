/*
 * Keeps the access level in an atomic, so a query is a plain read that does not ask GIO.
 */
#pragma once

#include <atomic>

#include "platform/net/ConnectivityService.h"

typedef struct _GNetworkMonitor GNetworkMonitor;

namespace Platform::Desktop {

// Network access from GIO's network monitor: full connectivity is internet access (4).
class GioConnectivityService final : public ConnectivityService {
public:
    GioConnectivityService();
    ~GioConnectivityService() override;
    GioConnectivityService(const GioConnectivityService&) = delete;
    GioConnectivityService& operator=(const GioConnectivityService&) = delete;

    int NetworkAccess() const override { return access_; }

private:
    static int ReadLevel(GNetworkMonitor* monitor);
    void Update();

    // Holds a reference until destruction. It must stay declared before access_, whose initial
    // value is read from it.
    GNetworkMonitor* monitor_;
    std::atomic<int> access_;
};

}  // namespace Platform::Desktop
