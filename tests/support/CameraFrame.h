#pragma once

// Camera-like frames made from the barcode library's own pictures: labels placed on a grey gradient,
// turned, then light noise and blur. The noise comes from one seed through xorshift32, a fixed
// sequence, so the same recipe gives the same frame everywhere.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/VideoFrame.h"

namespace TestSupport {

// One label on the frame: its code, where its centre lies (fractions of the frame), its size in
// pixels before turning, and its turn in degrees.
struct Label {
    ZXing::BarcodeFormat format;
    std::string text;
    double centreX = 0.5;
    double centreY = 0.5;
    int width = 400;
    int height = 120;
    double degrees = 0;
};

struct FrameLook {
    int width = 1280;
    int height = 720;
    // Noise amplitude in grey levels, and the box blur's radius in pixels (0: none).
    int noise = 12;
    int blur = 1;
    std::uint32_t seed = 1;
};

namespace Detail {

// The label as white paper with black bars, a quiet zone of a tenth of its size around it.
inline std::vector<std::uint8_t> LabelPicture(const Label& label, int& width, int& height) {
    const auto matrix =
        ZXing::MultiFormatWriter(label.format).setMargin(0).encode(label.text, label.width, label.height);
    const int quiet = std::max(10, std::max(matrix.width(), matrix.height()) / 10);
    width = matrix.width() + 2 * quiet;
    height = matrix.height() + 2 * quiet;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                      235);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, y)) {
                picture[static_cast<std::size_t>(y + quiet) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x + quiet)] = 30;
            }
        }
    }
    return picture;
}

// Draws the label turned about its centre, sampling the label bilinearly for each frame pixel.
inline void Place(Platform::VideoFrame& frame, const Label& label) {
    int width = 0;
    int height = 0;
    const auto picture = LabelPicture(label, width, height);
    const double radians = label.degrees * 3.14159265358979323846 / 180.0;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    const double cx = label.centreX * frame.width;
    const double cy = label.centreY * frame.height;
    const double reach = std::hypot(width, height) / 2 + 2;
    const int top = std::max(0, static_cast<int>(cy - reach));
    const int bottom = std::min(frame.height, static_cast<int>(cy + reach));
    const int left = std::max(0, static_cast<int>(cx - reach));
    const int right = std::min(frame.width, static_cast<int>(cx + reach));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double dx = x - cx;
            const double dy = y - cy;
            const double u = cosine * dx + sine * dy + width / 2.0;
            const double v = -sine * dx + cosine * dy + height / 2.0;
            if (u < 0 || v < 0 || u >= width - 1 || v >= height - 1) {
                continue;
            }
            const int u0 = static_cast<int>(u);
            const int v0 = static_cast<int>(v);
            const double fu = u - u0;
            const double fv = v - v0;
            const auto at = [&](int px, int py) {
                return static_cast<double>(
                    picture[static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(px)]);
            };
            const double grey = (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) +
                                (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
            frame.luma[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                       static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::lround(grey));
        }
    }
}

inline void AddNoise(Platform::VideoFrame& frame, int amplitude, std::uint32_t seed) {
    if (amplitude <= 0) {
        return;
    }
    // xorshift32: a fixed sequence for a seed, and cheap enough for sanitizer builds.
    std::uint32_t state = seed == 0 ? 0x9e3779b9u : seed;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const auto range = static_cast<std::uint32_t>(amplitude + 1);
    for (auto& pixel : frame.luma) {
        // Sum of two uniform draws: a triangle around zero.
        const int offset = static_cast<int>(next() % range) + static_cast<int>(next() % range) - amplitude;
        pixel = static_cast<std::uint8_t>(std::clamp(pixel + offset, 0, 255));
    }
}

// Box blur, rows then columns, over plain loops (the tests run it in unoptimised sanitizer builds too).
inline void Blur(Platform::VideoFrame& frame, int radius) {
    if (radius <= 0) {
        return;
    }
    const int width = frame.width;
    const int height = frame.height;
    std::vector<std::uint8_t> copy = frame.luma;
    std::uint8_t* out = frame.luma.data();
    const std::uint8_t* in = copy.data();
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = in + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const int from = std::max(0, x - radius);
            const int to = std::min(width - 1, x + radius);
            int sum = 0;
            for (int k = from; k <= to; ++k) {
                sum += row[k];
            }
            out[static_cast<std::ptrdiff_t>(y) * width + x] =
                static_cast<std::uint8_t>(sum / (to - from + 1));
        }
    }
    copy = frame.luma;
    in = copy.data();
    for (int y = 0; y < height; ++y) {
        const int from = std::max(0, y - radius);
        const int to = std::min(height - 1, y + radius);
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int k = from; k <= to; ++k) {
                sum += in[static_cast<std::ptrdiff_t>(k) * width + x];
            }
            out[static_cast<std::ptrdiff_t>(y) * width + x] =
                static_cast<std::uint8_t>(sum / (to - from + 1));
        }
    }
}

}  // namespace Detail

// A frame showing the labels on a left-to-right grey gradient, then noise and blur.
inline Platform::VideoFrame CameraFrame(const std::vector<Label>& labels, const FrameLook& look = {}) {
    Platform::VideoFrame frame;
    frame.width = look.width;
    frame.height = look.height;
    frame.luma.resize(static_cast<std::size_t>(look.width) * static_cast<std::size_t>(look.height));
    for (int y = 0; y < look.height; ++y) {
        for (int x = 0; x < look.width; ++x) {
            frame.luma[static_cast<std::size_t>(y) * static_cast<std::size_t>(look.width) +
                       static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(90 + 80 * x / look.width);
        }
    }
    for (const auto& label : labels) {
        Detail::Place(frame, label);
    }
    Detail::AddNoise(frame, look.noise, look.seed);
    Detail::Blur(frame, look.blur);
    return frame;
}

}  // namespace TestSupport
