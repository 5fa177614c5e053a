// The container's scan overlay views and the scaling of design points to the application window.
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "scanning/ScanOverlayStyle.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

double TessrinWkController::ScaleWidth(double value) {
    return ScanOverlayStyle::ScaleWidth(value);
}

double TessrinWkController::ScaleHeight(double value) {
    return ScanOverlayStyle::ScaleHeight(value);
}

double TessrinWkController::ScaleFont(double value) {
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    return ScanOverlayStyle::ScaleFont(value, Orientation);
}

void TessrinWkController::CreateScanOverlay() {
    ScanTitleLabel = ScanOverlayStyle::MakeTitleLabel(ScaleFont(14));
    // Behind the portal's web view: it must not cover the page while no scan runs, and a picker's
    // overlay takes it as its own subview when one opens.
    GetView()->InsertSubviewAtBack(ScanTitleLabel);
    // The buttons join a picker's overlay when one opens.
    ScanCloseButton = ScanOverlayStyle::MakeButton(Texts::ScanCloseTitle, ScaleFont(15));
    ScanTorchButton = ScanOverlayStyle::MakeButton(Texts::ScanTorchTitle, ScaleFont(15));
}

void TessrinWkController::LayoutScanOverlay() {
    Orientation = Platform::Application::Shared().StatusBarOrientation();
    if (!ScanTitleLabel || !ScanCloseButton || !ScanTorchButton) {
        return;
    }
    const auto window = ScanOverlayStyle::WindowFrame();
    // The container's strip is taller in landscape; the camera layer's is not.
    const double titleHeight = ScanOverlayStyle::IsLandscape(Orientation) ? 100 : 90;
    ScanTitleLabel->SetFrame({0, 0, window.width, ScaleHeight(titleHeight)});
    const auto buttons = ScanOverlayStyle::LayOutButtons(Orientation, window, ScaleWidth, ScaleHeight);
    ScanCloseButton->SetFrame(buttons.close);
    ScanTorchButton->SetFrame(buttons.torch);
}

void TessrinWkController::UpdatePreviewOrientation() {
    if (!PreviewLayer) {
        return;
    }
    const int orientation = Platform::Application::Shared().StatusBarOrientation();
    PreviewLayer->SetVideoOrientation(orientation >= 1 && orientation <= 4 ? orientation : 1);
}

}  // namespace Tessrin::IOS::Views
