#include "platform/desktop/GtkWebSnapshots.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

namespace Platform::Desktop {

struct GtkWebSnapshots::Shot {
    GtkWidget* view = nullptr;
    cairo_surface_t* surface = nullptr;
    gulong handler = 0;
    bool done = false;
};

namespace {

// A snapshot on a loaded machine takes a few frames; one that never comes must not hold the picture.
constexpr auto kLongestWait = std::chrono::seconds(10);

void CollectWebViews(GtkWidget* widget, std::vector<GtkWidget*>& views) {
    if (!gtk_widget_is_drawable(widget)) {
        return;
    }
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        views.push_back(widget);
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer list) {
                CollectWebViews(child, *static_cast<std::vector<GtkWidget*>*>(list));
            },
            &views);
    }
}

}  // namespace

GtkWebSnapshots::GtkWebSnapshots(GtkWidget* toplevel) {
    std::vector<GtkWidget*> views;
    CollectWebViews(toplevel, views);
    for (GtkWidget* view : views) {
        auto shot = std::make_shared<Shot>();
        shot->view = GTK_WIDGET(g_object_ref(view));
        // The callback holds the shot: it may come after this object is gone.
        webkit_web_view_get_snapshot(
            WEBKIT_WEB_VIEW(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                const std::unique_ptr<std::shared_ptr<Shot>> held(static_cast<std::shared_ptr<Shot>*>(data));
                Shot& shot = **held;
                GError* error = nullptr;
                cairo_surface_t* surface =
                    webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
                g_clear_error(&error);
                if (shot.surface == nullptr && !shot.done) {
                    shot.surface = surface;
                } else if (surface != nullptr) {
                    cairo_surface_destroy(surface);
                }
                shot.done = true;
            },
            new std::shared_ptr<Shot>(shot));
        shots_.push_back(std::move(shot));
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    const auto waiting = [this] {
        for (const auto& shot : shots_) {
            if (!shot->done) {
                return true;
            }
        }
        return false;
    };
    // A periodic wake-up, so a blocking iteration cannot sleep past the deadline.
    const guint tick = g_timeout_add(
        20, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (waiting() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    for (const auto& shot : shots_) {
        // Late ones draw as before.
        shot->done = true;
        if (shot->surface != nullptr) {
            // Before the engine's own drawing, which it replaces.
            shot->handler =
                g_signal_connect(shot->view, "draw", G_CALLBACK(&GtkWebSnapshots::Draw), shot.get());
        }
    }
}

GtkWebSnapshots::~GtkWebSnapshots() {
    for (const auto& shot : shots_) {
        if (shot->handler != 0) {
            g_signal_handler_disconnect(shot->view, shot->handler);
        }
        if (shot->surface != nullptr) {
            cairo_surface_destroy(shot->surface);
            shot->surface = nullptr;
        }
        g_object_unref(shot->view);
    }
}

int GtkWebSnapshots::Draw(GtkWidget* widget, cairo_t* cr, void* data) {
    const auto& shot = *static_cast<Shot*>(data);
    const int width = cairo_image_surface_get_width(shot.surface);
    const int height = cairo_image_surface_get_height(shot.surface);
    if (width <= 0 || height <= 0) {
        return FALSE;
    }
    // The snapshot is in device pixels; the widget is drawn in its own.
    cairo_save(cr);
    cairo_scale(cr, static_cast<double>(gtk_widget_get_allocated_width(widget)) / width,
                static_cast<double>(gtk_widget_get_allocated_height(widget)) / height);
    cairo_set_source_surface(cr, shot.surface, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return TRUE;
}

}  // namespace Platform::Desktop
