#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/Rect.h"

typedef struct _cairo cairo_t;

namespace Platform::Desktop {

// Draws a label's or a button's text inside its frame, as the phone does: wrapped to the frame's width,
// centred vertically, cut with an ellipsis where it does not fit and never drawn past the frame's edges.
class GtkTextPainter {
public:
    struct Text {
        const std::string& text;
        const Font& font;
        const Color& color;
        TextAlignment alignment = TextAlignment::Left;
        // 0: as many lines as the frame's height holds; otherwise at most this many.
        int lines = 1;
    };

    static void Paint(cairo_t* cr, const Text& text, Size frame);
};

}  // namespace Platform::Desktop
