#include "scanning/BCCameraLayer.h"

#include <sstream>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/AppSettings.h"
#include "shell/AppDelegate.h"

namespace Tessrin::IOS {

namespace {

constexpr double kDesignWidth = 375;
constexpr double kDesignHeight = 667;
constexpr int kUnlimitedLines = 0;
constexpr int kDefaultLineBreak = -1;

Platform::Rect WindowFrame() {
    if (!AppDelegate::Window) {
        throw Platform::Error("the application window does not exist");
    }
    return AppDelegate::Window->Frame();
}

double Logged(const std::string& prefix, double value) {
    std::ostringstream text;
    text << value;
    Platform::Console::WriteLine(prefix + text.str());
    return value;
}

}  // namespace

BCCameraLayer::BCCameraLayer() {
    TitleLabel = std::make_shared<Platform::Label>();
    TitleLabel->SetTextColor(AppSettings::RedColor);
    TitleLabel->SetBackgroundColor(AppSettings::GrayColor);
    TitleLabel->SetFont({PushRegistrationManager::GetScanOverlayFontName(), ScaleFont(14)});
    TitleLabel->SetText(Texts::ScanTitleText);
    TitleLabel->SetAlignment(Platform::TextAlignment::Center);
    TitleLabel->SetLines(kUnlimitedLines);
    TitleLabel->SetLineBreakMode(kDefaultLineBreak);
    AddSubview(TitleLabel);

    Bar = std::make_shared<Platform::Label>();
    Bar->SetBackgroundColor(AppSettings::RedColor);

    CloseButton = MakeButton(Texts::ScanCloseTitle);
    TorchButton = MakeButton(Texts::ScanTorchTitle);

    // Back to front: title, bar, close, torch (adding the title again keeps it at the back).
    AddSubview(TitleLabel);
    AddSubview(Bar);
    AddSubview(CloseButton);
    AddSubview(TorchButton);
}

std::shared_ptr<Platform::Button> BCCameraLayer::MakeButton(const std::string& title) {
    auto button = std::make_shared<Platform::Button>();
    button->SetFont({PushRegistrationManager::GetScanOverlayFontName(), ScaleFont(15)});
    button->SetBackgroundColor(AppSettings::GrayColor);
    button->SetTitle(title);
    button->SetTitleColor(AppSettings::RedColor);
    return button;
}

double BCCameraLayer::ScaleFont(double value) {
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    const auto window = WindowFrame();
    const bool portrait = Orientation == 1 || Orientation == 2;
    return Logged(Texts::ScaleFontLogPrefix,
                  value / kDesignWidth * (portrait ? window.width : window.height));
}

double BCCameraLayer::ScaleHeight(double value) const {
    return Logged(Texts::ScaleHeightLogPrefix, value / kDesignHeight * WindowFrame().height);
}

double BCCameraLayer::ScaleWidth(double value) const {
    return Logged(Texts::ScaleWidthLogPrefix, value / kDesignWidth * WindowFrame().width);
}

void BCCameraLayer::LayoutSubviews() {
    View::LayoutSubviews();
    const auto window = WindowFrame();
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    TitleLabel->SetFrame({0, 0, window.width, ScaleHeight(90)});
    Bar->SetFrame({0, window.height * 0.5 - ScaleHeight(3) * 0.5, window.width, ScaleHeight(3)});
    Platform::Rect close;
    if (Orientation == 3 || Orientation == 4) {
        close = {ScaleWidth(15), window.height - ScaleWidth(40), ScaleHeight(150), ScaleWidth(25)};
    } else {
        close = {ScaleWidth(15), window.height - ScaleHeight(80), ScaleWidth(100), ScaleHeight(40)};
    }
    CloseButton->SetFrame(close);
    TorchButton->SetFrame(
        {window.width - (close.width + ScaleWidth(15)), close.y, close.width, close.height});
}

}  // namespace Tessrin::IOS
