#include "platform/desktop/GtkFocusKeeper.h"

#include <gtk/gtk.h>

namespace Platform::Desktop {

GtkFocusKeeper::GtkFocusKeeper(GtkWidget* box) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(box);
    if (!GTK_IS_WINDOW(toplevel)) {
        return;
    }
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
    if (focus == nullptr || !gtk_widget_is_ancestor(focus, box)) {
        return;
    }
    window_ = toplevel;
    focus_ = focus;
    g_object_add_weak_pointer(G_OBJECT(focus_), reinterpret_cast<gpointer*>(&focus_));
}

GtkFocusKeeper::~GtkFocusKeeper() {
    if (focus_ == nullptr) {
        return;
    }
    g_object_remove_weak_pointer(G_OBJECT(focus_), reinterpret_cast<gpointer*>(&focus_));
    if (gtk_widget_get_toplevel(focus_) == window_ && gtk_window_get_focus(GTK_WINDOW(window_)) == nullptr) {
        gtk_widget_grab_focus(focus_);
    }
}

}  // namespace Platform::Desktop
