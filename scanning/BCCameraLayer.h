#pragma once

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace Tessrin::IOS {

// The camera scanner's overlay: a title strip at the top, a thin red bar across the middle and the
// close and torch buttons at the bottom, all sized from a 375 x 667 design to the application window.
class BCCameraLayer : public Platform::View {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_BCCameraLayer";

    BCCameraLayer();

    void LayoutSubviews() override;

    double ScaleFont(double value);
    double ScaleHeight(double value) const;
    double ScaleWidth(double value) const;

    std::shared_ptr<Platform::Label> TitleLabel;
    // A plain coloured strip; the scanner recolours it.
    std::shared_ptr<Platform::Label> Bar;
    std::shared_ptr<Platform::Button> CloseButton;
    std::shared_ptr<Platform::Button> TorchButton;
    // The status-bar orientation read last.
    long Orientation = 0;
};

}  // namespace Tessrin::IOS
