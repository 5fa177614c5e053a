#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

#include "platform/ui/Rect.h"

namespace E2E {

// Pixels clearly darker than a page's white inside the rectangle of a saved window picture, or -1
// when the picture cannot be read. The rectangle is clipped to the picture.
inline int DarkPixels(const std::string& path, Platform::Rect area) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        g_clear_error(&error);
        return -1;
    }
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int dark = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height) && y < height; ++y) {
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width) && x < width; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            dark += (p[0] + p[1] + p[2]) < 200 ? 1 : 0;
        }
    }
    g_object_unref(pixbuf);
    return dark;
}

}  // namespace E2E
