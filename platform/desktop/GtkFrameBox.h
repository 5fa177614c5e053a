#pragma once

typedef struct _GtkWidget GtkWidget;

namespace Platform::Desktop {

// A view's box: a GtkFixed whose size is only the size request it is given (the view's frame). What it
// holds never makes it larger, so a long label or a wide child cannot resize the window; children are
// still placed at their origins and drawn over it, also where they reach past its edges.
class GtkFrameBox {
public:
    static GtkWidget* New();
};

}  // namespace Platform::Desktop
