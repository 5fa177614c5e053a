#pragma once

#include <optional>
#include <string>

#include "platform/ui/Rect.h"

namespace Platform::Desktop {

// TESSRIN_WINDOW_SIZE=WIDTHxHEIGHT, the size the window opens at. A size below the smallest window is
// raised to it, as the window itself never gets smaller; one larger than any window, or text that is
// not two whole numbers, is refused.
class WindowSizeSetting {
public:
    static constexpr const char* kVariable = "TESSRIN_WINDOW_SIZE";
    static constexpr int kSmallestWidth = 240;
    static constexpr int kSmallestHeight = 320;
    static constexpr int kLargestSide = 8192;

    struct Reading {
        Size size;
        // Said once where the app starts: the size was raised.
        std::optional<std::string> note;
    };

    // The variable's reading; nothing when it is not set. Throws Platform::Error saying what is wrong.
    static std::optional<Reading> FromEnvironment();
    static Reading Read(const std::string& text);
};

}  // namespace Platform::Desktop
