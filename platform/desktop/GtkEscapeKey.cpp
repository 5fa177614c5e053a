#include "platform/desktop/GtkEscapeKey.h"

#include <gtk/gtk.h>

#include <memory>

#include "platform/desktop/GlibMainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"

namespace Platform::Desktop {
namespace {

// Before the focused widget (a page) sees the key; a key with modifiers is not plain Escape.
gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Escape || (event->state & gtk_accelerator_get_default_mod_mask()) != 0) {
        return FALSE;
    }
    bool pressed = false;
    GlibMainLoop::Guarded([&pressed] {
        const Window* window = Application::Shared().KeyWindow();
        if (window == nullptr || window->Hidden()) {
            return;
        }
        if (const auto button = Button::ForEscape(*window)) {
            pressed = true;
            button->Tap();
        }
    });
    return pressed ? TRUE : FALSE;
}

}  // namespace

GtkEscapeKey::GtkEscapeKey(GtkWidget* toplevel) : toplevel_(toplevel) {
    g_signal_connect(toplevel_, "key-press-event", G_CALLBACK(&OnKeyPress), this);
}

GtkEscapeKey::~GtkEscapeKey() {
    g_signal_handlers_disconnect_by_data(toplevel_, this);
}

}  // namespace Platform::Desktop
