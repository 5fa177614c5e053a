#pragma once

#include <memory>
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
// sync on an idle callback, so a burst of changes makes one pass over the tree.
class GtkViewRenderer {
public:
    GtkViewRenderer(const std::string& title, Size windowSize, bool showWindow);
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

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    GtkWidget* toplevel_;
    std::weak_ptr<View> window_;
    GtkWidget* attachedBox_ = nullptr;
    unsigned syncSource_ = 0;
    bool showWindow_;
};

}  // namespace Platform::Desktop
