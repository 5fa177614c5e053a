#pragma once

// Keys as the keyboard sends them to the application's windows: through the X server's test extension,
// to the window that holds the input focus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

// Last: Xlib's macros (None, Status, Bool) would clash with names included after them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace E2E {

// The application's GTK window (not a dialog), once it is on screen.
inline GtkWidget* AppWindowWidget() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (!GTK_IS_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
            found = GTK_WIDGET(it->data);
        }
    }
    g_list_free(windows);
    return found;
}

// A key press and release, with the window given the input focus first.
inline void PressKey(GtkWidget* toplevel, KeySym key) {
    ASSERT_NE(toplevel, nullptr) << "the window is not on screen";
    GdkWindow* window = gtk_widget_get_window(toplevel);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XSetInputFocus(display, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    const KeyCode code = XKeysymToKeycode(display, key);
    ASSERT_NE(code, 0);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// Keys held down together in order (a modifier first), then let go in the reverse order.
inline void PressChord(GtkWidget* toplevel, const std::vector<KeySym>& keys) {
    ASSERT_NE(toplevel, nullptr) << "the window is not on screen";
    GdkWindow* window = gtk_widget_get_window(toplevel);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XSetInputFocus(display, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    for (const KeySym key : keys) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    }
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, *it), False, CurrentTime);
    }
    XFlush(display);
}

}  // namespace E2E
