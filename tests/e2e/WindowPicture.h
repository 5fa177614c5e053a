#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <functional>
#include <string>

#include "platform/ui/Rect.h"

namespace E2E {

struct Rgb {
    int red;
    int green;
    int blue;
};

// Pixels inside the rectangle of a saved window picture that pass the test, or -1 when the picture
// cannot be read. The rectangle is clipped to the picture.
inline int CountPixels(const std::string& path, Platform::Rect area, const std::function<bool(Rgb)>& test) {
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
    int count = 0;
    for (int y = std::max(0, static_cast<int>(area.y));
         y < static_cast<int>(area.y + area.height) && y < height; ++y) {
        for (int x = std::max(0, static_cast<int>(area.x));
             x < static_cast<int>(area.x + area.width) && x < width; ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            count += test({p[0], p[1], p[2]}) ? 1 : 0;
        }
    }
    g_object_unref(pixbuf);
    return count;
}

// Pixels clearly darker than a page's white.
inline int DarkPixels(const std::string& path, Platform::Rect area) {
    return CountPixels(path, area, [](Rgb p) { return p.red + p.green + p.blue < 200; });
}

// The picture's size in pixels; {0, 0} when it cannot be read.
inline Platform::Size PictureSize(const std::string& path) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (pixbuf == nullptr) {
        return {};
    }
    const Platform::Size size{static_cast<double>(gdk_pixbuf_get_width(pixbuf)),
                              static_cast<double>(gdk_pixbuf_get_height(pixbuf))};
    g_object_unref(pixbuf);
    return size;
}

}  // namespace E2E
