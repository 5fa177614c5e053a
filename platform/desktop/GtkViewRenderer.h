#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Rect.h"

typedef struct _GtkWidget GtkWidget;

namespace Platform {
class View;
class Window;
}  // namespace Platform

namespace Platform::Desktop {

class GtkViewPeer;

// Mirrors the key window's view tree into one GTK window. Any change a peer reports schedules one
// sync on an idle callback, so a burst of changes makes one pass over the tree. The GTK window can be
// resized and maximised; each new size goes to the resize handler on the main loop. A key window whose
// frame takes another size resizes the GTK window.
class GtkViewRenderer {
public:
    using ResizeHandler = std::function<void(Size)>;

    GtkViewRenderer(const std::string& title, Size windowSize, bool showWindow,
                    ResizeHandler onResize = nullptr);
    ~GtkViewRenderer();
    GtkViewRenderer(const GtkViewRenderer&) = delete;
    GtkViewRenderer& operator=(const GtkViewRenderer&) = delete;

    // Shows this window's views from now on.
    void Attach(Window& window);
    void ScheduleSync();
    void SyncNow();

    GtkWidget* Toplevel() const { return toplevel_; }
    // Writes what the window shows as a PNG; false when nothing could be captured or written.
    bool SavePng(const std::string& path);

private:
    GtkWidget* SyncView(View& view);
    GtkViewPeer& PeerFor(View& view);
    void Allocated(Size size);

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    GtkWidget* toplevel_;
    // Between the GTK window and the key window's box: it asks for no size, so the key window's frame
    // never holds the GTK window at its size.
    GtkWidget* stage_;
    ResizeHandler onResize_;
    // The size the views have; while the GTK window is being resized to it, the size it had before,
    // which a late allocation may still show.
    Size reported_;
    std::optional<Size> stale_;
    unsigned resizeSource_ = 0;
    std::weak_ptr<View> window_;
    GtkWidget* attachedBox_ = nullptr;
    unsigned syncSource_ = 0;
    bool showWindow_;
};

}  // namespace Platform::Desktop
