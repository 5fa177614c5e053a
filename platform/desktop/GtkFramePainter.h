#pragma once

#include <memory>

#include "platform/media/VideoFrame.h"
#include "platform/ui/Rect.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Platform::Desktop {

// Paints camera frames with cairo: a frame is turned into a cairo picture once, when it is new, and
// that picture is scaled into place on every paint. Main thread only.
class GtkFramePainter {
public:
    GtkFramePainter() = default;
    ~GtkFramePainter();
    GtkFramePainter(const GtkFramePainter&) = delete;
    GtkFramePainter& operator=(const GtkFramePainter&) = delete;

    // Draws the frame into the rectangle, cut off at the clip (0, 0, clip width, clip height).
    void Paint(cairo_t* cr, const std::shared_ptr<const VideoFrame>& frame, Rect into, Size clip);

private:
    bool Convert(const std::shared_ptr<const VideoFrame>& frame);
    void Release();

    std::shared_ptr<const VideoFrame> shown_;
    cairo_surface_t* picture_ = nullptr;
};

}  // namespace Platform::Desktop
