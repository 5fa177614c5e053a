#include "platform/desktop/GtkWindowLifecycle.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/desktop/GlibMainLoop.h"
#include "platform/ui/Application.h"

namespace Platform::Desktop {
namespace {

gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer) {
    GlibMainLoop::Guarded([] { Application::Shared().BecomeActive(); });
    return FALSE;
}

gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer) {
    GlibMainLoop::Guarded([] { Application::Shared().ResignActive(); });
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer) {
    if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) == 0) {
        return FALSE;
    }
    const bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    GlibMainLoop::Guarded([iconified] {
        auto& application = Application::Shared();
        if (iconified) {
            application.EnterBackground();
        } else {
            application.EnterForeground();
        }
    });
    return FALSE;
}

// The time of the request to come forward: the window manager lets a window take the focus only for a
// request newer than the user's last action elsewhere; "now" without a time it may take as old.
guint32 RequestTime(GtkWidget* toplevel) {
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
        return gdk_x11_get_server_time(window);
    }
#endif
    return GDK_CURRENT_TIME;
}

}  // namespace

GtkWindowLifecycle::GtkWindowLifecycle(GtkWidget* toplevel, std::string title)
    : toplevel_(toplevel), title_(std::move(title)) {
    g_signal_connect(toplevel_, "focus-in-event", G_CALLBACK(&OnFocusIn), this);
    g_signal_connect(toplevel_, "focus-out-event", G_CALLBACK(&OnFocusOut), this);
    g_signal_connect(toplevel_, "window-state-event", G_CALLBACK(&OnWindowState), this);
}

GtkWindowLifecycle::~GtkWindowLifecycle() {
    g_signal_handlers_disconnect_by_data(toplevel_, this);
}

void GtkWindowLifecycle::ShowBadge(std::int64_t badge) {
    // The phone clears its badge with -1 and 0 alike.
    const std::string title = badge > 0 ? title_ + " (" + std::to_string(badge) + ")" : title_;
    gtk_window_set_title(GTK_WINDOW(toplevel_), title.c_str());
}

void GtkWindowLifecycle::BringToFront() {
    GtkWindow* window = GTK_WINDOW(toplevel_);
    gtk_window_deiconify(window);
    gtk_window_present_with_time(window, RequestTime(toplevel_));
}

}  // namespace Platform::Desktop
