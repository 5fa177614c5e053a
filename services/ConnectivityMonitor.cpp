#include "services/ConnectivityMonitor.h"

#include "platform/core/Backend.h"

namespace Tessrin::IOS {

ConnectivityMonitor& ConnectivityMonitor::Instance() {
    static ConnectivityMonitor instance;
    instance.Service();
    return instance;
}

ConnectivityMonitor::ConnectivityMonitor() {
    // One empty handler, so raising never finds the list empty.
    Changed.Add([](const void*, const Platform::ConnectivityChangedArgs&) {});
}

std::shared_ptr<Platform::ConnectivityService> ConnectivityMonitor::Service() {
    auto current = Platform::Backend::GetShared<Platform::ConnectivityService>();
    const std::lock_guard lock(serviceMutex_);
    const auto bound = service_.lock();
    if (bound == current) {
        return current;
    }
    if (bound) {
        bound->ConnectivityChanged.Remove(this);
    }
    service_ = current;
    isConnected_ = IsInternet(current->NetworkAccess());
    current->ConnectivityChanged.Add(
        [this](const void* sender, const Platform::ConnectivityChangedArgs& args) {
            OnConnectivityChanged(sender, args);
        },
        this);
    return current;
}

bool ConnectivityMonitor::Refresh() {
    isConnected_ = IsInternet(Service()->NetworkAccess());
    return isConnected_;
}

void ConnectivityMonitor::AddChangedHandler(ChangedHandler handler, const void* key) {
    Changed.Add(std::move(handler), key);
}

void ConnectivityMonitor::RemoveChangedHandler(const void* key) {
    Changed.Remove(key);
}

void ConnectivityMonitor::OnConnectivityChanged(const void* sender,
                                                const Platform::ConnectivityChangedArgs& args) {
    isConnected_ = IsInternet(args.NetworkAccess);
    Changed.Raise(sender, args);
}

}  // namespace Tessrin::IOS
