#pragma once

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace E2E {

// How long the end-to-end tests wait, on one knob: every wait (for a page, a window picture, the app's
// own --run-for and time-out arguments, the local portal's start, ctest's limit) is its quiet-machine
// value times TESSRIN_E2E_WAIT_SCALE. The default, 3, lets the suite pass on a machine several times
// over-committed; a wait only lasts that long when what it waits for does not come.
class Patience {
public:
    static constexpr double kDefaultScale = 3;

    static double Scale() {
        static const double scale = [] {
            const char* text = std::getenv("TESSRIN_E2E_WAIT_SCALE");
            char* end = nullptr;
            const double value = text != nullptr ? std::strtod(text, &end) : 0;
            return text != nullptr && end != text && *end == '\0' && value > 0 ? value : kDefaultScale;
        }();
        return scale;
    }

    // A quiet machine's wait in whole seconds, scaled.
    static int Seconds(int seconds) { return static_cast<int>(std::ceil(seconds * Scale())); }
    static std::chrono::seconds Of(int seconds) { return std::chrono::seconds(Seconds(seconds)); }
    // The same, as a command-line argument of the app.
    static std::string Argument(int seconds) { return std::to_string(Seconds(seconds)); }
};

}  // namespace E2E
