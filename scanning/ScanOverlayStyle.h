#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Rect.h"

namespace Tessrin::IOS {

// What the camera scanner's overlay and the container's picker overlay share: sizes designed for a
// 375 x 667 window scaled to the application window, the look of the title strip and the buttons, and
// where the close and torch buttons sit.
class ScanOverlayStyle {
public:
    using Scale = std::function<double(double)>;

    struct ButtonFrames {
        Platform::Rect close;
        Platform::Rect torch;
    };

    // The application window's frame, read on every call; throws when there is no window yet.
    static Platform::Rect WindowFrame();

    // The design heights of the title strip and of the buttons in portrait.
    static constexpr double kTitleHeight = 90;
    static constexpr double kButtonHeight = 40;

    static double ScaleWidth(double value);
    static double ScaleHeight(double value);
    // Portrait (1 or 2) follows the window's width; any other orientation, unknown included, its height.
    static double ScaleFont(double value, long orientation);
    static bool IsLandscape(long orientation);
    // A scaled font size, kept small enough to fit a box of the given design height: on a window far
    // wider than a phone's shape the width's scale outgrows the boxes, which follow the height.
    static double FitFont(double fontSize, double boxHeight);

    // Each text fits its own box: the title its strip, a button's title the button.
    static std::shared_ptr<Platform::Label> MakeTitleLabel(double fontSize);
    static std::shared_ptr<Platform::Button> MakeButton(const std::string& title, double fontSize);

    // The close button at the bottom left and the torch button mirrored to the right edge. The scalers are
    // the owner's, called in reading order, so an owner that logs its scaling logs every value used.
    static ButtonFrames LayOutButtons(long orientation, const Platform::Rect& window, const Scale& scaleWidth,
                                      const Scale& scaleHeight);
};

}  // namespace Tessrin::IOS
