#include "platform/desktop/GtkFrameBox.h"

#include <gtk/gtk.h>

namespace Platform::Desktop {
namespace {

// The size request set on the box is added by the toolkit after these; nothing else counts.
void NoPreferredSize(GtkWidget* /*widget*/, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void NoPreferredSizeFor(GtkWidget* /*widget*/, gint /*other*/, gint* minimum, gint* natural) {
    *minimum = 0;
    *natural = 0;
}

void InitClass(gpointer klass, gpointer /*data*/) {
    auto* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = &NoPreferredSize;
    widget->get_preferred_height = &NoPreferredSize;
    widget->get_preferred_width_for_height = &NoPreferredSizeFor;
    widget->get_preferred_height_for_width = &NoPreferredSizeFor;
}

GType FrameBoxType() {
    static const GType type =
        g_type_register_static_simple(GTK_TYPE_FIXED, "TessrinFrameBox", sizeof(GtkFixedClass), &InitClass,
                                      sizeof(GtkFixed), nullptr, GTypeFlags{});
    return type;
}

}  // namespace

GtkWidget* GtkFrameBox::New() {
    return GTK_WIDGET(g_object_new(FrameBoxType(), nullptr));
}

}  // namespace Platform::Desktop
