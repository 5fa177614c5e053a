/*
 * Lays out a text with Pango and draws it clipped to a frame. Paint builds a new layout on each
 * call, and SetFont and FitToFrame set it up before it is measured, because the measured height
 * decides where the text starts.
 */
#include "platform/desktop/GtkTextPainter.h"

#include <pango/pangocairo.h>

namespace Platform::Desktop {
namespace {

// Pango sizes are integers in units of 1/PANGO_SCALE: 17 becomes 17408, and any finer fraction is
// dropped.
int PangoUnits(double points) {
    return static_cast<int>(points * PANGO_SCALE);
}

PangoAlignment ToPango(TextAlignment alignment) {
    switch (alignment) {
        case TextAlignment::Center:
            return PANGO_ALIGN_CENTER;
        case TextAlignment::Right:
            return PANGO_ALIGN_RIGHT;
        default:
            return PANGO_ALIGN_LEFT;
    }
}

// An absolute size is not scaled by the screen's font resolution. A size of zero or less falls
// back to 17, and an empty name leaves the family to Pango. The layout copies the description, so
// it can be freed here.
void SetFont(PangoLayout* layout, const Font& font) {
    PangoFontDescription* description = pango_font_description_new();
    if (!font.name.empty()) {
        pango_font_description_set_family(description, font.name.c_str());
    }
    pango_font_description_set_absolute_size(description, PangoUnits(font.size > 0 ? font.size : 17));
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
}

// One line is cut at its end; several wrap, and the last one that fits is cut.
void FitToFrame(PangoLayout* layout, int lines, Size frame) {
    pango_layout_set_width(layout, PangoUnits(frame.width));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // Pango reads a negative height as a number of lines per paragraph and a positive one as a
    // distance: 3 lines give -3, while 0 lines in a frame 40 high give 40960.
    if (lines == 1) {
        pango_layout_set_height(layout, -1);
    } else if (lines > 1) {
        pango_layout_set_height(layout, -lines);
    } else {
        pango_layout_set_height(layout, PangoUnits(frame.height));
    }
}

}  // namespace

void GtkTextPainter::Paint(cairo_t* cr, const Text& text, Size frame) {
    if (text.text.empty() || frame.width <= 0 || frame.height <= 0) {
        return;
    }
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // Verbatim: the text is never read as markup.
    pango_layout_set_text(layout, text.text.c_str(), -1);
    SetFont(layout, text.font);
    pango_layout_set_alignment(layout, ToPango(text.alignment));
    FitToFrame(layout, text.lines, frame);

    int width = 0;
    int height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, frame.width, frame.height);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, text.color.red, text.color.green, text.color.blue, text.color.alpha);
    // Text 40 high in a frame of 100 starts at 30. Text taller than the frame starts above it, and
    // the clip cuts both ends equally.
    cairo_move_to(cr, 0, (frame.height - height) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace Platform::Desktop
