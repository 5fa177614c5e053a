#include "platform/desktop/WindowSizeSetting.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/core/Error.h"

namespace Platform::Desktop {
namespace {

std::string Named(const std::string& text) {
    return std::string(WindowSizeSetting::kVariable) + "=" + text;
}

std::string SizeText(long long width, long long height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// A side in whole pixels: digits only. Too many digits to hold reads as larger than any window.
std::optional<long long> Side(std::string_view digits) {
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (status == std::errc::result_out_of_range) {
        return WindowSizeSetting::kLargestSide + 1LL;
    }
    return value;
}

}  // namespace

std::optional<WindowSizeSetting::Reading> WindowSizeSetting::FromEnvironment() {
    const char* value = std::getenv(kVariable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return Read(value);
}

WindowSizeSetting::Reading WindowSizeSetting::Read(const std::string& text) {
    const auto cross = text.find('x');
    const auto width =
        cross == std::string::npos ? std::nullopt : Side(std::string_view(text).substr(0, cross));
    const auto height =
        cross == std::string::npos ? std::nullopt : Side(std::string_view(text).substr(cross + 1));
    if (!width || !height || *width == 0 || *height == 0) {
        throw Error(
            Named(text) + ": the size must read WIDTHxHEIGHT in whole pixels above 0, such as 360x640",
            "ConfigurationException");
    }
    if (*width > kLargestSide || *height > kLargestSide) {
        throw Error(Named(text) + ": the window can be at most " + SizeText(kLargestSide, kLargestSide),
                    "ConfigurationException");
    }
    const long long openWidth = std::max<long long>(*width, kSmallestWidth);
    const long long openHeight = std::max<long long>(*height, kSmallestHeight);
    Reading reading{{static_cast<double>(openWidth), static_cast<double>(openHeight)}, std::nullopt};
    if (openWidth != *width || openHeight != *height) {
        reading.note = Named(text) + " is smaller than the smallest window, " +
                       SizeText(kSmallestWidth, kSmallestHeight) + ": the window opens at " +
                       SizeText(openWidth, openHeight);
    }
    return reading;
}

}  // namespace Platform::Desktop
