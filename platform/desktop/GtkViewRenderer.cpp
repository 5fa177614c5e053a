#include "platform/desktop/GtkViewRenderer.h"

#include <gtk/gtk.h>

#include <utility>
#include <vector>

#include "platform/core/MainLoop.h"
#include "platform/desktop/GlibMainLoop.h"
#include "platform/desktop/GtkFrameBox.h"
#include "platform/desktop/GtkViewPeer.h"
#include "platform/desktop/GtkWebSnapshots.h"
#include "platform/desktop/GtkWindowSizeHold.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace Platform::Desktop {
namespace {

// Closing the window ends the application as the phone's termination does; the application tells
// its delegate once, however often the window is closed.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    GlibMainLoop::Guarded([] {
        Application::Shared().Terminate();
        MainLoop::Current().Quit();
    });
    return TRUE;
}

}  // namespace

GtkViewRenderer::GtkViewRenderer(const std::string& title, Size windowSize, bool showWindow,
                                 ResizeHandler onResize)
    : toplevel_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      stage_(GtkFrameBox::New()),
      onResize_(std::move(onResize)),
      reported_(windowSize),
      showWindow_(showWindow) {
    gtk_window_set_title(GTK_WINDOW(toplevel_), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(toplevel_), static_cast<int>(windowSize.width),
                                static_cast<int>(windowSize.height));
    // Smaller than any phone: below it the phone layouts have no room.
    GtkWindowSizeHold::AllowEverySize(GTK_WINDOW(toplevel_));
    g_signal_connect(toplevel_, "delete-event", G_CALLBACK(&OnDelete), nullptr);
    gtk_container_add(GTK_CONTAINER(toplevel_), stage_);
    gtk_widget_show(stage_);
    g_signal_connect(stage_, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle* area, gpointer self) {
                         static_cast<GtkViewRenderer*>(self)->Allocated(
                             {static_cast<double>(area->width), static_cast<double>(area->height)});
                     }),
                     this);
}

GtkViewRenderer::~GtkViewRenderer() {
    if (syncSource_ != 0) {
        g_source_remove(syncSource_);
    }
    if (resizeSource_ != 0) {
        g_source_remove(resizeSource_);
    }
    g_signal_handlers_disconnect_by_data(stage_, this);
    alive_.reset();
    gtk_widget_destroy(toplevel_);
}

void GtkViewRenderer::Attach(Window& window) {
    window_ = std::static_pointer_cast<View>(window.weak_from_this().lock());
    SyncNow();
    if (showWindow_) {
        gtk_widget_show(toplevel_);
    }
}

void GtkViewRenderer::Allocated(Size size) {
    if (size == reported_) {
        stale_.reset();
        return;
    }
    if (size.width <= 1 || size.height <= 1 || size == stale_) {
        return;
    }
    stale_.reset();
    reported_ = size;
    // Not inside the toolkit's allocation: the views' new frames ask for sizes again.
    if (resizeSource_ == 0 && onResize_) {
        resizeSource_ = g_idle_add_full(
            G_PRIORITY_HIGH_IDLE,
            [](gpointer self) -> gboolean {
                auto& renderer = *static_cast<GtkViewRenderer*>(self);
                renderer.resizeSource_ = 0;
                GlibMainLoop::Guarded([&renderer] { renderer.onResize_(renderer.reported_); });
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    }
}

void GtkViewRenderer::ScheduleSync() {
    if (syncSource_ != 0) {
        return;
    }
    // After the posted work of this turn and before GTK lays out and paints.
    syncSource_ = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE + 10,
        [](gpointer self) -> gboolean {
            auto& renderer = *static_cast<GtkViewRenderer*>(self);
            renderer.syncSource_ = 0;
            GlibMainLoop::Guarded([&renderer] { renderer.SyncNow(); });
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void GtkViewRenderer::SyncNow() {
    const auto window = window_.lock();
    if (!window) {
        return;
    }
    if (const Size size = window->Frame().GetSize();
        size != reported_ && size.width >= 1 && size.height >= 1) {
        stale_ = reported_;
        reported_ = size;
        gtk_window_resize(GTK_WINDOW(toplevel_), static_cast<int>(size.width), static_cast<int>(size.height));
    }
    GtkWidget* box = SyncView(*window);
    if (box != attachedBox_) {
        if (attachedBox_ != nullptr && gtk_widget_get_parent(attachedBox_) == stage_) {
            gtk_container_remove(GTK_CONTAINER(stage_), attachedBox_);
        }
        if (GtkWidget* parent = gtk_widget_get_parent(box)) {
            gtk_container_remove(GTK_CONTAINER(parent), box);
        }
        gtk_fixed_put(GTK_FIXED(stage_), box, 0, 0);
        attachedBox_ = box;
    }
}

GtkViewPeer& GtkViewRenderer::PeerFor(View& view) {
    if (auto* peer = dynamic_cast<GtkViewPeer*>(view.Peer().get())) {
        return *peer;
    }
    auto peer = std::make_shared<GtkViewPeer>(
        view,
        [this, alive = std::weak_ptr<int>(alive_)] {
            if (!alive.expired()) {
                ScheduleSync();
            }
        },
        std::weak_ptr<void>(alive_));
    auto& result = *peer;
    view.SetPeer(std::move(peer));
    return result;
}

GtkWidget* GtkViewRenderer::SyncView(View& view) {
    auto& peer = PeerFor(view);
    peer.Apply(view);
    std::vector<std::pair<GtkWidget*, Point>> children;
    // Copied: a peer created below never changes the list, but the copy keeps each child alive.
    const auto subviews = view.Subviews();
    for (const auto& subview : subviews) {
        children.emplace_back(SyncView(*subview), Point{subview->Frame().x, subview->Frame().y});
    }
    peer.PlaceChildren(children);
    return peer.Box();
}

bool GtkViewRenderer::SavePng(const std::string& path) {
    SyncNow();
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    // The widgets drawn into an image, each web view as the engine's snapshot of it: the display's
    // own pixels would miss a page drawn by the engine's compositor and take in windows lying over it.
    const GtkWebSnapshots pages(toplevel_);
    // Whatever changed while the snapshots came is laid out before the drawing, which needs it done:
    // the window's own layout pass may still be a frame away.
    SyncNow();
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
    }
    gtk_container_check_resize(GTK_CONTAINER(toplevel_));
    const int width = gtk_widget_get_allocated_width(toplevel_);
    const int height = gtk_widget_get_allocated_height(toplevel_);
    if (width <= 1 || height <= 1) {
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(toplevel_, cr);
    cairo_destroy(cr);
    const bool saved = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return saved;
}

}  // namespace Platform::Desktop
