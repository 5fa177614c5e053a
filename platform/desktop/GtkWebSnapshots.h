#pragma once

#include <memory>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _cairo cairo_t;

namespace Platform::Desktop {

// The engine's own pictures of the web views shown in a window, standing in for their drawing while
// held. In accelerated compositing mode a web view's page reaches the screen through the engine's
// compositor, and drawing the widget tree into an image leaves the page blank; the engine's snapshot
// has it whatever the mode. Main thread.
class GtkWebSnapshots {
public:
    // Takes a snapshot of each web view drawn under the toplevel and runs the main context until all
    // have arrived (or the engine gave up on one, which then draws as before).
    explicit GtkWebSnapshots(GtkWidget* toplevel);
    ~GtkWebSnapshots();
    GtkWebSnapshots(const GtkWebSnapshots&) = delete;
    GtkWebSnapshots& operator=(const GtkWebSnapshots&) = delete;

private:
    struct Shot;
    static int Draw(GtkWidget* widget, cairo_t* cr, void* shot);

    std::vector<std::shared_ptr<Shot>> shots_;
};

}  // namespace Platform::Desktop
