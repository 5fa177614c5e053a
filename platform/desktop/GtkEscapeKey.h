#pragma once

typedef struct _GtkWidget GtkWidget;

namespace Platform::Desktop {

// Escape in the application's window presses the button that only closes the screen on top (a
// scanner's Close), as a tap would. With no such button shown, the key goes on to the page.
class GtkEscapeKey {
public:
    explicit GtkEscapeKey(GtkWidget* toplevel);
    ~GtkEscapeKey();
    GtkEscapeKey(const GtkEscapeKey&) = delete;
    GtkEscapeKey& operator=(const GtkEscapeKey&) = delete;

private:
    GtkWidget* toplevel_;
};

}  // namespace Platform::Desktop
