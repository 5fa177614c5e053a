// The container's scan overlay views and the scaling of design points to the application window.
#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/AppSettings.h"
#include "shell/AppDelegate.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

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

bool IsLandscape(long orientation) {
    return orientation == 3 || orientation == 4;
}

std::shared_ptr<Platform::Button> MakeScanButton(const std::string& title, double fontSize) {
    auto button = std::make_shared<Platform::Button>();
    button->SetFont({PushRegistrationManager::GetScanOverlayFontName(), fontSize});
    button->SetBackgroundColor(AppSettings::GrayColor);
    button->SetTitle(title);
    button->SetTitleColor(AppSettings::RedColor);
    return button;
}

}  // namespace

double TessrinWkController::ScaleWidth(double value) {
    return value / kDesignWidth * WindowFrame().width;
}

double TessrinWkController::ScaleHeight(double value) {
    return value / kDesignHeight * WindowFrame().height;
}

double TessrinWkController::ScaleFont(double value) {
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    const auto window = WindowFrame();
    // Orientation 0 (unknown) is not portrait here: the font follows the window's height.
    const bool portrait = Orientation == 1 || Orientation == 2;
    return value / kDesignWidth * (portrait ? window.width : window.height);
}

void TessrinWkController::CreateScanOverlay() {
    ScanTitleLabel = std::make_shared<Platform::Label>();
    ScanTitleLabel->SetTextColor(AppSettings::RedColor);
    ScanTitleLabel->SetBackgroundColor(AppSettings::GrayColor);
    ScanTitleLabel->SetFont({PushRegistrationManager::GetScanOverlayFontName(), ScaleFont(14)});
    ScanTitleLabel->SetText(Texts::ScanTitleText);
    ScanTitleLabel->SetAlignment(Platform::TextAlignment::Center);
    ScanTitleLabel->SetLines(kUnlimitedLines);
    ScanTitleLabel->SetLineBreakMode(kDefaultLineBreak);
    GetView()->AddSubview(ScanTitleLabel);
    // The buttons join a picker's overlay when one opens.
    ScanCloseButton = MakeScanButton(Texts::ScanCloseTitle, ScaleFont(15));
    ScanTorchButton = MakeScanButton(Texts::ScanTorchTitle, ScaleFont(15));
}

void TessrinWkController::LayoutScanOverlay() {
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    if (!ScanTitleLabel || !ScanCloseButton || !ScanTorchButton) {
        return;
    }
    const auto window = WindowFrame();
    Platform::Rect close;
    // In landscape the horizontal sizes use the height scale and the vertical ones the width scale.
    if (IsLandscape(Orientation)) {
        ScanTitleLabel->SetFrame({0, 0, window.width, ScaleHeight(100)});
        close = {ScaleWidth(15), window.height - ScaleWidth(40), ScaleHeight(150), ScaleWidth(25)};
    } else {
        ScanTitleLabel->SetFrame({0, 0, window.width, ScaleHeight(90)});
        close = {ScaleWidth(15), window.height - ScaleHeight(80), ScaleWidth(100), ScaleHeight(40)};
    }
    ScanCloseButton->SetFrame(close);
    ScanTorchButton->SetFrame(
        {window.width - (close.width + ScaleWidth(15)), close.y, close.width, close.height});
}

void TessrinWkController::UpdatePreviewOrientation() {
    if (!PreviewLayer) {
        return;
    }
    const int orientation = Platform::Application::Shared().StatusBarOrientation();
    PreviewLayer->SetVideoOrientation(orientation >= 1 && orientation <= 4 ? orientation : 1);
}

}  // namespace Tessrin::IOS::Views
