#pragma once

#include <cstdint>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace Platform::Desktop {

// The application's lifecycle from its window: focus makes it active and losing focus inactive;
// iconifying sends it to the background and restoring brings it back. The window title shows the
// badge number when there is one.
class GtkWindowLifecycle {
public:
    GtkWindowLifecycle(GtkWidget* toplevel, std::string title);
    ~GtkWindowLifecycle();
    GtkWindowLifecycle(const GtkWindowLifecycle&) = delete;
    GtkWindowLifecycle& operator=(const GtkWindowLifecycle&) = delete;

    void ShowBadge(std::int64_t badge);
    // De-iconifies, raises and focuses the window, as when the app is called again.
    void BringToFront();

private:
    GtkWidget* toplevel_;
    std::string title_;
};

}  // namespace Platform::Desktop
