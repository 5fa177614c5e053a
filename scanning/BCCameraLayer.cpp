#include "scanning/BCCameraLayer.h"

#include <sstream>

#include "platform/core/Console.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "scanning/ScanOverlayStyle.h"
#include "services/AppSettings.h"

namespace Tessrin::IOS {

namespace {

double Logged(const std::string& prefix, double value) {
    std::ostringstream text;
    text << value;
    Platform::Console::WriteLine(prefix + text.str());
    return value;
}

}  // namespace

BCCameraLayer::BCCameraLayer() {
    TitleLabel = ScanOverlayStyle::MakeTitleLabel(ScaleFont(14));
    AddSubview(TitleLabel);

    Bar = std::make_shared<Platform::Label>();
    Bar->SetBackgroundColor(AppSettings::RedColor);

    CloseButton = ScanOverlayStyle::MakeButton(Texts::ScanCloseTitle, ScaleFont(15));
    CloseButton->SetAnswersEscape(true);
    TorchButton = ScanOverlayStyle::MakeButton(Texts::ScanTorchTitle, ScaleFont(15));

    // Back to front: title, bar, close, torch (adding the title again keeps it at the back).
    AddSubview(TitleLabel);
    AddSubview(Bar);
    AddSubview(CloseButton);
    AddSubview(TorchButton);
}

double BCCameraLayer::ScaleFont(double value) {
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    return Logged(Texts::ScaleFontLogPrefix, ScanOverlayStyle::ScaleFont(value, Orientation));
}

double BCCameraLayer::ScaleHeight(double value) const {
    return Logged(Texts::ScaleHeightLogPrefix, ScanOverlayStyle::ScaleHeight(value));
}

double BCCameraLayer::ScaleWidth(double value) const {
    return Logged(Texts::ScaleWidthLogPrefix, ScanOverlayStyle::ScaleWidth(value));
}

void BCCameraLayer::LayoutSubviews() {
    View::LayoutSubviews();
    const auto window = ScanOverlayStyle::WindowFrame();
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    TitleLabel->SetFrame({0, 0, window.width, ScaleHeight(ScanOverlayStyle::kTitleHeight)});
    Bar->SetFrame({0, window.height * 0.5 - ScaleHeight(3) * 0.5, window.width, ScaleHeight(3)});
    const auto buttons = ScanOverlayStyle::LayOutButtons(
        Orientation, window, [this](double v) { return ScaleWidth(v); },
        [this](double v) { return ScaleHeight(v); });
    CloseButton->SetFrame(buttons.close);
    TorchButton->SetFrame(buttons.torch);
}

}  // namespace Tessrin::IOS
