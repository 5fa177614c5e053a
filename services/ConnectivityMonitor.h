#pragma once

#include <atomic>
#include <functional>

#include "platform/core/Event.h"
#include "platform/net/ConnectivityService.h"

namespace Tessrin::IOS {

// Follows the platform connectivity service: IsConnected is true while it reports internet access,
// and Changed forwards each change after the flag has been updated.
class ConnectivityMonitor {
public:
    using ChangedHandler =
        std::function<void(const void* sender, const Platform::ConnectivityChangedArgs& args)>;

    // Created on first use (callers are on the main thread) and kept for the life of the process.
    static ConnectivityMonitor& Instance();

    ConnectivityMonitor(const ConnectivityMonitor&) = delete;
    ConnectivityMonitor& operator=(const ConnectivityMonitor&) = delete;

    bool IsConnected() const { return isConnected_; }
    void SetIsConnected(bool connected) { isConnected_ = connected; }

    // Re-reads the service's current level.
    bool Refresh();

    // Safe from any thread; the key identifies the handler for removal.
    void AddChangedHandler(ChangedHandler handler, const void* key);
    void RemoveChangedHandler(const void* key);

    void OnConnectivityChanged(const void* sender, const Platform::ConnectivityChangedArgs& args);

private:
    explicit ConnectivityMonitor(Platform::ConnectivityService& service);

    static bool IsInternet(int networkAccess) {
        return networkAccess == Platform::ConnectivityService::kInternetAccess;
    }

    Platform::ConnectivityService& service_;
    std::atomic<bool> isConnected_ = false;
    Platform::Event<const void*, const Platform::ConnectivityChangedArgs&> Changed;
};

}  // namespace Tessrin::IOS
