#pragma once

// Keys as the keyboard sends them to the application's windows: through the X server's test extension,
// to the window that holds the input focus.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <initializer_list>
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

// An alert's dialog, once it is on screen.
inline GtkWidget* MappedDialog() {
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        if (GTK_IS_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) {
            found = GTK_WIDGET(it->data);
        }
    }
    g_list_free(windows);
    return found;
}

// A key press and release, with the window given the input focus first; the modifiers are held down
// around it.
inline void PressKey(GtkWidget* toplevel, KeySym key, std::initializer_list<KeySym> modifiers = {}) {
    ASSERT_NE(toplevel, nullptr) << "the window is not on screen";
    GdkWindow* window = gtk_widget_get_window(toplevel);
    Display* display = GDK_WINDOW_XDISPLAY(window);
    XSetInputFocus(display, GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    std::vector<KeyCode> codes;
    for (const KeySym held : modifiers) {
        codes.push_back(XKeysymToKeycode(display, held));
    }
    codes.push_back(XKeysymToKeycode(display, key));
    ASSERT_EQ(std::count(codes.begin(), codes.end(), 0), 0);
    for (const KeyCode code : codes) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
    }
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        XTestFakeKeyEvent(display, *it, False, CurrentTime);
    }
    XFlush(display);
}

// Counts the key releases a window receives: once a key's release is counted, its press has been
// handled, whatever it did.
class KeyReleases {
public:
    explicit KeyReleases(GtkWidget* toplevel)
        : toplevel_(toplevel),
          handler_(
              g_signal_connect(toplevel, "key-release-event", G_CALLBACK(&KeyReleases::Count), &count_)) {}
    ~KeyReleases() { g_signal_handler_disconnect(toplevel_, handler_); }
    KeyReleases(const KeyReleases&) = delete;
    KeyReleases& operator=(const KeyReleases&) = delete;

    int Counted() const { return count_; }

private:
    static gboolean Count(GtkWidget*, GdkEventKey*, gpointer count) {
        ++*static_cast<int*>(count);
        return FALSE;
    }

    GtkWidget* toplevel_;
    int count_ = 0;
    gulong handler_;
};

}  // namespace E2E
