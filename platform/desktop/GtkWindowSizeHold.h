#pragma once

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;

namespace Platform::Desktop {

// While it lives, the window that holds the widget keeps its size. A page whose script waits for the
// answer to its panel (confirm, alert) cannot draw itself at another size: in a larger window the
// engine would leave its old picture in a corner and the rest blank.
class GtkWindowSizeHold {
public:
    explicit GtkWindowSizeHold(GtkWidget* inside);
    ~GtkWindowSizeHold();
    GtkWindowSizeHold(const GtkWindowSizeHold&) = delete;
    GtkWindowSizeHold& operator=(const GtkWindowSizeHold&) = delete;

    // Any size down to the smallest a phone layout has room in: the window's size hints when no hold
    // is on it.
    static void AllowEverySize(GtkWindow* window);

private:
    // Cleared by GTK when the window goes.
    GtkWidget* window_ = nullptr;
};

}  // namespace Platform::Desktop
