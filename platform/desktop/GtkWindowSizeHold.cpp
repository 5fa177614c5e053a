/*
 * Pins a window to its current size by making its minimum and maximum size hints equal. The number
 * of holds is kept on the window itself, so separate hold objects share it and may end in any
 * order. Each constructor that finds a window adds one, and the destructor that brings the count
 * to zero restores the hints with a minimum only.
 */
#include "platform/desktop/GtkWindowSizeHold.h"

#include <gtk/gtk.h>

#include "platform/desktop/WindowSizeSetting.h"

namespace Platform::Desktop {
namespace {

// How many holds are on the window: two pages may wait at once (the portal and a secondary browser).
constexpr const char* kHolds = "tessrin-size-holds";

// A window without the key yields a null pointer, which reads as 0 holds.
int Holds(GtkWidget* window) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), kHolds));
}

void SetHolds(GtkWidget* window, int holds) {
    g_object_set_data(G_OBJECT(window), kHolds, GINT_TO_POINTER(holds));
}

}  // namespace

GtkWindowSizeHold::GtkWindowSizeHold(GtkWidget* inside) {
    GtkWidget* toplevel = inside != nullptr ? gtk_widget_get_toplevel(inside) : nullptr;
    // For a widget not yet placed in a window, GTK returns its topmost ancestor, which need not be
    // a window; window_ then stays null and the destructor does nothing.
    if (toplevel == nullptr || !GTK_IS_WINDOW(toplevel)) {
        return;
    }
    window_ = toplevel;
    g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    SetHolds(window_, Holds(window_) + 1);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    GdkGeometry held{};
    held.min_width = held.max_width = width;
    held.min_height = held.max_height = height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &held,
                                  static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

GtkWindowSizeHold::~GtkWindowSizeHold() {
    if (window_ == nullptr) {
        return;
    }
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    const int holds = Holds(window_) - 1;
    SetHolds(window_, holds);
    // With two holds the first to end leaves 1 and the size stays fixed; the second leaves 0 and
    // frees it.
    if (holds <= 0) {
        AllowEverySize(GTK_WINDOW(window_));
    }
}

void GtkWindowSizeHold::AllowEverySize(GtkWindow* window) {
    GdkGeometry smallest{};
    smallest.min_width = WindowSizeSetting::kSmallestWidth;
    smallest.min_height = WindowSizeSetting::kSmallestHeight;
    gtk_window_set_geometry_hints(window, nullptr, &smallest, GDK_HINT_MIN_SIZE);
}

}  // namespace Platform::Desktop
