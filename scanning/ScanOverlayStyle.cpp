#include "scanning/ScanOverlayStyle.h"

#include <algorithm>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/AppSettings.h"
#include "services/LabelSettings.h"
#include "shell/AppDelegate.h"

namespace Tessrin::IOS {

namespace {

constexpr double kDesignWidth = 375;
constexpr double kDesignHeight = 667;
// A line of text fits a box a third taller than its font. The design's boxes are taller still (40 for
// 15, 90 for 14), and in landscape the fonts follow the height too, so only a wide window meets this.
constexpr double kMostFontPerBoxHeight = 0.75;

}  // namespace

Platform::Rect ScanOverlayStyle::WindowFrame() {
    if (!AppDelegate::Window) {
        throw Platform::Error("the application window does not exist");
    }
    return AppDelegate::Window->Frame();
}

double ScanOverlayStyle::ScaleWidth(double value) {
    return value / kDesignWidth * WindowFrame().width;
}

double ScanOverlayStyle::ScaleHeight(double value) {
    return value / kDesignHeight * WindowFrame().height;
}

double ScanOverlayStyle::ScaleFont(double value, long orientation) {
    const auto window = WindowFrame();
    if (orientation == 1 || orientation == 2) {
        return value * (window.width / kDesignWidth);
    }
    return value / kDesignWidth * window.height;
}

double ScanOverlayStyle::FitFont(double fontSize, double boxHeight) {
    return std::min(fontSize, kMostFontPerBoxHeight * ScaleHeight(boxHeight));
}

bool ScanOverlayStyle::IsLandscape(long orientation) {
    return orientation == 3 || orientation == 4;
}

std::shared_ptr<Platform::Label> ScanOverlayStyle::MakeTitleLabel(double fontSize) {
    auto label = std::make_shared<Platform::Label>();
    label->SetTextColor(AppSettings::RedColor);
    label->SetBackgroundColor(AppSettings::GrayColor);
    label->SetFont({PushRegistrationManager::GetScanOverlayFontName(), FitFont(fontSize, kTitleHeight)});
    label->SetText(Texts::ScanTitleText);
    label->SetAlignment(Platform::TextAlignment::Center);
    ApplyLabelSettings(*label);
    return label;
}

std::shared_ptr<Platform::Button> ScanOverlayStyle::MakeButton(const std::string& title, double fontSize) {
    auto button = std::make_shared<Platform::Button>();
    button->SetFont({PushRegistrationManager::GetScanOverlayFontName(), FitFont(fontSize, kButtonHeight)});
    button->SetBackgroundColor(AppSettings::GrayColor);
    button->SetTitle(title);
    button->SetTitleColor(AppSettings::RedColor);
    return button;
}

ScanOverlayStyle::ButtonFrames ScanOverlayStyle::LayOutButtons(long orientation, const Platform::Rect& window,
                                                               const Scale& scaleWidth,
                                                               const Scale& scaleHeight) {
    ButtonFrames frames;
    // In landscape the horizontal sizes use the height scale and the vertical ones the width scale.
    if (IsLandscape(orientation)) {
        frames.close = {scaleWidth(15), window.height - scaleWidth(40), scaleHeight(150), scaleWidth(25)};
    } else {
        frames.close = {scaleWidth(15), window.height - scaleHeight(80), scaleWidth(100),
                        scaleHeight(kButtonHeight)};
    }
    frames.torch = {window.width - (frames.close.width + scaleWidth(15)), frames.close.y, frames.close.width,
                    frames.close.height};
    return frames;
}

}  // namespace Tessrin::IOS
