/*
 * Turns the brightness plane of a video frame into a grey cairo picture and draws it scaled into a
 * rectangle. Paint asks Convert for the picture on each call, and Convert redoes the pixels when
 * it is given another frame object than last time. The picture is kept between paints and dropped
 * through Release.
 */
#include "platform/desktop/GtkFramePainter.h"

#include <cairo.h>

#include <cstdint>

namespace Platform::Desktop {

GtkFramePainter::~GtkFramePainter() {
    Release();
}

void GtkFramePainter::Release() {
    if (picture_ != nullptr) {
        cairo_surface_destroy(picture_);
        picture_ = nullptr;
    }
}

// Frames are compared by pointer, so one altered in place is not converted again. A frame that
// failed is remembered too, and fails again without another try.
bool GtkFramePainter::Convert(const std::shared_ptr<const VideoFrame>& frame) {
    if (frame == shown_) {
        return picture_ != nullptr;
    }
    shown_ = frame;
    const auto width = static_cast<std::size_t>(frame->width);
    const auto height = static_cast<std::size_t>(frame->height);
    // The sign tests come first because a negative size cast to std::size_t would become huge.
    if (frame->width <= 0 || frame->height <= 0 || frame->luma.size() < width * height) {
        // A broken frame shows nothing rather than the last good picture at its size.
        Release();
        return false;
    }
    if (picture_ == nullptr || cairo_image_surface_get_width(picture_) != frame->width ||
        cairo_image_surface_get_height(picture_) != frame->height) {
        Release();
        picture_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, frame->width, frame->height);
    }
    if (cairo_surface_status(picture_) != CAIRO_STATUS_SUCCESS) {
        Release();
        return false;
    }
    // Cairo needs the flush before its pixels are written directly, and the mark_dirty afterwards
    // to notice them.
    cairo_surface_flush(picture_);
    unsigned char* const data = cairo_image_surface_get_data(picture_);
    // The picture's rows may be padded, so they advance by stride, while the luma rows are packed
    // at width bytes.
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(picture_));
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = frame->luma.data() + y * width;
        auto* to = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t grey = from[x];
            // The same value goes to red, green and blue: 0x80 becomes 0x00808080.
            to[x] = (grey << 16) | (grey << 8) | grey;
        }
    }
    cairo_surface_mark_dirty(picture_);
    return true;
}

void GtkFramePainter::Paint(cairo_t* cr, const std::shared_ptr<const VideoFrame>& frame, Rect into,
                            Size clip) {
    if (!frame || into.width <= 0 || into.height <= 0 || !Convert(frame)) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, clip.width, clip.height);
    cairo_clip(cr);
    cairo_translate(cr, into.x, into.y);
    // A 640 wide frame in a 320 wide rectangle is scaled by 0.5.
    cairo_scale(cr, into.width / frame->width, into.height / frame->height);
    cairo_set_source_surface(cr, picture_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace Platform::Desktop
