#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/Event.h"
#include "platform/net/ConnectivityService.h"

namespace Tessrin::IOS {

// Follows the platform connectivity service: IsConnected is true while it reports internet access,
// and Changed forwards each change after the flag has been updated.
class ConnectivityMonitor {
public:
    using ChangedHandler =
        std::function<void(const void* sender, const Platform::ConnectivityChangedArgs& args)>;

    // Created on first use (callers are on the main thread) and kept for the life of the process; it
    // follows the installed backend's service, also when a new backend replaces the first.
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
    ConnectivityMonitor();

    static bool IsInternet(int networkAccess) {
        return networkAccess == Platform::ConnectivityService::kInternetAccess;
    }

    // The current backend's service, subscribed to; a service that went away with its backend is
    // never touched again.
    std::shared_ptr<Platform::ConnectivityService> Service();

    std::mutex serviceMutex_;
    std::weak_ptr<Platform::ConnectivityService> service_;
    std::atomic<bool> isConnected_ = false;
    Platform::Event<const void*, const Platform::ConnectivityChangedArgs&> Changed;
};

}  // namespace Tessrin::IOS
