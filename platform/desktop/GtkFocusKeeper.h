#pragma once

typedef struct _GtkWidget GtkWidget;

namespace Platform::Desktop {

// While widgets inside a box are taken out and put back (to change which one is drawn on top), the one
// that had the window's keyboard focus (a page's field) loses it; on leaving, it is given back to it if
// it is in the window again and nothing else took the focus.
class GtkFocusKeeper {
public:
    explicit GtkFocusKeeper(GtkWidget* box);
    ~GtkFocusKeeper();
    GtkFocusKeeper(const GtkFocusKeeper&) = delete;
    GtkFocusKeeper& operator=(const GtkFocusKeeper&) = delete;

private:
    GtkWidget* window_ = nullptr;
    // Cleared by GTK when the widget goes.
    GtkWidget* focus_ = nullptr;
};

}  // namespace Platform::Desktop
