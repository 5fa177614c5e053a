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

void (*fixedSizeAllocate)(GtkWidget*, GtkAllocation*) = nullptr;

// A subview may lie partly outside its superview and is drawn whole there, as on the phone: the box's
// drawing area takes in its children's.
void AllocateWithChildren(GtkWidget* widget, GtkAllocation* allocation) {
    fixedSizeAllocate(widget, allocation);
    GdkRectangle clip = *allocation;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* it = children; it != nullptr; it = it->next) {
        if (gtk_widget_get_visible(GTK_WIDGET(it->data))) {
            GtkAllocation child;
            gtk_widget_get_clip(GTK_WIDGET(it->data), &child);
            gdk_rectangle_union(&clip, &child, &clip);
        }
    }
    g_list_free(children);
    gtk_widget_set_clip(widget, &clip);
}

void InitClass(gpointer klass, gpointer /*data*/) {
    auto* widget = GTK_WIDGET_CLASS(klass);
    fixedSizeAllocate = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass))->size_allocate;
    widget->size_allocate = &AllocateWithChildren;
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
