#include "services/ConnectivityMonitor.h"

namespace Tessrin::IOS {

ConnectivityMonitor& ConnectivityMonitor::Instance() {
    static ConnectivityMonitor instance(Platform::ConnectivityService::Current());
    return instance;
}

ConnectivityMonitor::ConnectivityMonitor(Platform::ConnectivityService& service) : service_(service) {
    // One empty handler, so raising never finds the list empty.
    Changed.Add([](const void*, const Platform::ConnectivityChangedArgs&) {});
    isConnected_ = IsInternet(service_.NetworkAccess());
    service_.ConnectivityChanged.Add(
        [this](const void* sender, const Platform::ConnectivityChangedArgs& args) {
            OnConnectivityChanged(sender, args);
        },
        this);
}

bool ConnectivityMonitor::Refresh() {
    isConnected_ = IsInternet(service_.NetworkAccess());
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
