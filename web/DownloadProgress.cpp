/*
 * Turns byte counts into the fraction a display shows and into the 32-bit counts a report holds.
 */
#include "web/DownloadProgress.h"

#include <algorithm>
#include <limits>

namespace Tessrin::IOS {

std::optional<float> DownloadProgress::Fraction() const {
    if (totalBytes_ <= 0 || bytesReceived_ < 0) {
        return std::nullopt;
    }
    // More bytes than announced, say 120 of 100, still give 1.
    return std::min(1.0f, static_cast<float>(bytesReceived_) / static_cast<float>(totalBytes_));
}

std::int32_t DownloadProgress::Narrow(std::int64_t count) {
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace Tessrin::IOS
