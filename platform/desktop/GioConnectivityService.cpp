/*
 * Turns GIO's network state into an access level, remembers the last one and raises an event when
 * it changes. Both watched properties lead to Update, which reads the monitor afresh.
 */
#include "platform/desktop/GioConnectivityService.h"

#include <gio/gio.h>

#include "platform/desktop/GlibMainLoop.h"

namespace Platform::Desktop {
namespace {

constexpr int kLocalAccess = 2;
constexpr int kConstrainedAccess = 3;

}  // namespace

GioConnectivityService::GioConnectivityService()
    : monitor_(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()))),
      access_(ReadLevel(monitor_)) {
    const auto changed = G_CALLBACK(
        +[](GObject*, GParamSpec*, gpointer self) { static_cast<GioConnectivityService*>(self)->Update(); });
    g_signal_connect(monitor_, "notify::connectivity", changed, this);
    g_signal_connect(monitor_, "notify::network-available", changed, this);
}

GioConnectivityService::~GioConnectivityService() {
    // Must come before the reference is dropped: the default monitor is shared and can outlive
    // this object, whose address the handlers hold.
    g_signal_handlers_disconnect_by_data(monitor_, this);
    g_object_unref(monitor_);
}

int GioConnectivityService::ReadLevel(GNetworkMonitor* monitor) {
    if (!g_network_monitor_get_network_available(monitor)) {
        return kNone;
    }
    switch (g_network_monitor_get_connectivity(monitor)) {
        case G_NETWORK_CONNECTIVITY_FULL:
            return kInternetAccess;
        case G_NETWORK_CONNECTIVITY_LIMITED:
        case G_NETWORK_CONNECTIVITY_PORTAL:
            return kConstrainedAccess;
        default:
            return kLocalAccess;
    }
}

void GioConnectivityService::Update() {
    const int level = ReadLevel(monitor_);
    // The exchange stores the new level and returns the old one, so two signals for one change
    // raise one event, and handlers already read the new level.
    if (access_.exchange(level) == level) {
        return;
    }
    GlibMainLoop::Guarded([this, level] { ConnectivityChanged.Raise(this, ConnectivityChangedArgs{level}); });
}

}  // namespace Platform::Desktop
