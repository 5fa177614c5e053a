/*
 * Gives the process a lasting channel identifier, derives the device token from it and shows
 * notifications through the running GApplication. Start sets the channel before it posts the
 * token, so the token is delivered in a later turn of the loop. Present looks for a notification
 * service anew each time and uses the base class's way when there is none.
 */
#include "platform/desktop/DesktopPushService.h"

#include <gio/gio.h>

#include <vector>

#include "platform/core/MainLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace Platform::Desktop {
namespace {

// The registered application of this process when its session bus has a notification service.
GApplication* NotifyingApplication() {
    GApplication* application = g_application_get_default();
    if (application == nullptr || !g_application_get_is_registered(application) ||
        g_application_get_is_remote(application)) {
        return nullptr;
    }
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    if (bus == nullptr) {
        return nullptr;
    }
    for (const char* service : {"org.freedesktop.Notifications", "org.gtk.Notifications"}) {
        // Asking who owns the name does not start the service. The call blocks the calling thread
        // for up to 1000 ms per name, so two seconds at worst; a failed call gives null and the
        // next name is tried.
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner",
                                                      g_variant_new("(s)", service), G_VARIANT_TYPE("(b)"),
                                                      G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
        if (reply == nullptr) {
            continue;
        }
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        if (owned) {
            return application;
        }
    }
    return nullptr;
}

}  // namespace

std::string DesktopPushService::KeptChannelId() {
    auto& defaults = UserDefaults::Standard();
    // A missing or malformed value is replaced by a new UUID, which is stored and then returned on
    // later starts.
    if (const auto kept = defaults.StringForKey(kChannelIdKey);
        kept && g_uuid_string_is_valid(kept->c_str())) {
        return *kept;
    }
    gchar* made = g_uuid_string_random();
    const std::string id = made;
    g_free(made);
    defaults.SetString(kChannelIdKey, id);
    defaults.Synchronize();
    return id;
}

void DesktopPushService::Start() {
    PushService::Start();
    // The identifier serves twice: as the channel and, as the bytes of its text, as the token. A
    // UUID string of 36 characters gives 36 bytes, not 16.
    const std::string id = KeptChannelId();
    SetChannelId(id);
    // The service has registered the device: the token arrives after the launch, as on the phone.
    MainLoop::Current().Post(
        [this, token = std::vector<unsigned char>(id.begin(), id.end())] { DeliverDeviceToken(token); });
}

void DesktopPushService::Present(const ShownNotification& notification) {
    GApplication* application = NotifyingApplication();
    if (application == nullptr) {
        PushService::Present(notification);
        return;
    }
    const char* name = g_get_application_name();
    const std::string title =
        !notification.title.empty() ? notification.title : (name != nullptr ? name : "TessrinApp");
    GNotification* shown = g_notification_new(title.c_str());
    g_notification_set_body(shown, notification.body.c_str());
    // Without an identifier, a later notification does not replace this one.
    g_application_send_notification(application, nullptr, shown);
    g_object_unref(shown);
}

}  // namespace Platform::Desktop
