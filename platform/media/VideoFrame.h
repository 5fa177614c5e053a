#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// One camera picture as 8-bit luminance, rows packed without padding.
struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;
};

}  // namespace Platform
