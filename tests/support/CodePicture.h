#pragma once

// A camera frame showing one code, drawn by the barcode library's own writer with a quiet zone around
// it: the same pictures for the reader's tests and its benchmark.
#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <cstddef>
#include <string>

#include "platform/media/VideoFrame.h"

namespace TestSupport {

inline Platform::VideoFrame CodePicture(ZXing::BarcodeFormat format, const std::string& text, int width,
                                        int height) {
    constexpr int kQuiet = 20;
    const auto matrix = ZXing::MultiFormatWriter(format).setMargin(0).encode(text, width, height);
    Platform::VideoFrame frame;
    frame.width = matrix.width() + 2 * kQuiet;
    frame.height = matrix.height() + 2 * kQuiet;
    frame.luma.assign(static_cast<std::size_t>(frame.width) * frame.height, 255);
    for (int y = 0; y < matrix.height(); ++y) {
        for (int x = 0; x < matrix.width(); ++x) {
            if (matrix.get(x, y)) {
                frame.luma[static_cast<std::size_t>(y + kQuiet) * frame.width + x + kQuiet] = 0;
            }
        }
    }
    return frame;
}

}  // namespace TestSupport
