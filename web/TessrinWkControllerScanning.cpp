// The container's scan overlay views, the start of a scan and the camera metadata scanner.
#include "platform/core/Backend.h"
#include "platform/core/Task.h"
#include "platform/media/CameraService.h"
#include "platform/media/CaptureDeviceInput.h"
#include "platform/media/MetadataOutput.h"
#include "platform/ui/Application.h"
#include "platform/ui/Color.h"
#include "resources/Texts.h"
#include "scanning/BCCameraLayer.h"
#include "scanning/ScanOverlayStyle.h"
#include "scanning/SoundPlayer.h"
#include "services/AnalyticsManager.h"
#include "web/TessrinWkController.h"
#include "web/TessrinWkControllerScanDelegates.h"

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
    // overlay takes it as its own subview when one opens. Hidden until then: the page does not cover
    // the status bar's strip, where a short window would show its text.
    ScanTitleLabel->SetHidden(true);
    GetView()->InsertSubviewAtBack(ScanTitleLabel);
    // The buttons join a picker's overlay when one opens.
    ScanCloseButton = ScanOverlayStyle::MakeButton(Texts::ScanCloseTitle, ScaleFont(15));
    ScanCloseButton->SetAnswersEscape(true);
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

namespace {

// What one camera scan's handlers share.
struct CameraScanContext {
    TessrinWkController* controller = nullptr;
    std::shared_ptr<Platform::CaptureDevice> device;
    std::shared_ptr<SoundPlayer> sounds;
    // The scan's own session: codes decoded for a session that was stopped or replaced are late.
    Platform::CaptureSession* session = nullptr;
    // One scan hands back one value, however many codes its frames held.
    bool handedBack = false;

    // Main thread. True for the first code of a running scan only.
    bool TakeCode() {
        const bool current = controller->CaptureSession.get() == session && session->IsRunning();
        if (handedBack || !current) {
            return false;
        }
        handedBack = true;
        return true;
    }
};

// The bar turns green once a code is read.
const Platform::Color kRecognisedBarColor = Platform::Color::FromRgb(0, 200, 0);

void ConfigureForScanning(Platform::CaptureDevice& device) {
    using Device = Platform::CaptureDevice;
    if (!device.IsFocusModeSupported(Device::kContinuousAutoFocus) || !device.LockForConfiguration()) {
        return;
    }
    device.SetFocusMode(Device::kContinuousAutoFocus);
    if (device.IsExposureModeSupported(Device::kContinuousAutoExposure)) {
        device.SetExposureMode(Device::kContinuousAutoExposure);
    } else if (device.IsExposureModeSupported(Device::kAutoExpose)) {
        device.SetExposureMode(Device::kAutoExpose);
    }
    if (device.IsWhiteBalanceModeSupported(Device::kContinuousAutoWhiteBalance)) {
        device.SetWhiteBalanceMode(Device::kContinuousAutoWhiteBalance);
    } else if (device.IsWhiteBalanceModeSupported(Device::kAutoWhiteBalance)) {
        device.SetWhiteBalanceMode(Device::kAutoWhiteBalance);
    }
    if (device.AutoFocusRangeRestrictionSupported()) {
        device.SetAutoFocusRangeRestriction(Device::kRangeNear);
    }
    if (device.FocusPointOfInterestSupported()) {
        device.SetFocusPointOfInterest({0.5, 0.5});
    }
    if (device.ExposurePointOfInterestSupported()) {
        device.SetExposurePointOfInterest({0.5, 0.5});
    }
    device.UnlockForConfiguration();
}

void ToggleTorch(Platform::CaptureDevice& device) {
    try {
        if (!device.HasTorch()) {
            return;
        }
        // Goes on even when the lock is refused: setting the torch then fails and is reported.
        device.LockForConfiguration();
        device.SetTorchMode(device.GetTorchMode() != Platform::CaptureDevice::kTorchOff
                                ? Platform::CaptureDevice::kTorchOff
                                : Platform::CaptureDevice::kTorchOn);
        device.UnlockForConfiguration();
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// Queues a step on the main thread from a worker and completes once it is queued; steps queued this
// way run in order.
Platform::Task<void> QueueOnMainFromWorker(std::function<void()> step) {
    return Platform::RunOnWorkerAsync(
        [step = std::move(step)] { Platform::ViewController::InvokeOnMainThread(step); });
}

Platform::Task<void> HandleCode(std::shared_ptr<CameraScanContext> context,
                                std::shared_ptr<Platform::MachineReadableCodeObject> code) {
    // Each step is a named task: this compiler frees temporaries of a co_await expression twice.
    const auto stopAndBeep = QueueOnMainFromWorker([context] {
        auto& controller = *context->controller;
        if (controller.CaptureSession) {
            controller.CaptureSession->StopRunning();
        }
        if (controller.CameraOverlay) {
            controller.CameraOverlay->Bar->SetBackgroundColor(kRecognisedBarColor);
        }
        context->sounds->PlayEffect(Texts::ScanBeepSound);
    });
    co_await stopAndBeep;
    const auto close =
        QueueOnMainFromWorker([context] { context->controller->DismissCameraScannerOnMainThread(); });
    co_await close;
    const auto handBack = QueueOnMainFromWorker(
        [context, code] { Platform::Spawn(context->controller->SendScanResultAsync(code)); });
    co_await handBack;
}

}  // namespace

void TessrinWkController::MyMetadataOutputDelegate::DidOutputMetadataObjects(
    Platform::MetadataOutput& /*output*/,
    const std::vector<std::shared_ptr<Platform::MetadataObject>>& objects,
    const Platform::CaptureConnection& /*connection*/) {
    for (const auto& object : objects) {
        if (auto code = std::dynamic_pointer_cast<Platform::MachineReadableCodeObject>(object)) {
            CodeScanned.Raise(this, code);
        }
    }
}

void TessrinWkController::StartScan() {
    try {
        StopRunningScan();
        const bool kit = ScannerType == Texts::KitScannerType;
        if (kit) {
            StartKitPicker();
        } else {
            StartCameraScanner();
        }
        AnalyticsManager::Instance().LogEvent(
            Texts::ScanStartEventName,
            ScannerType + (kit ? Texts::KitScanEventSuffix : Texts::CameraScanEventSuffix));
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(Texts::ScanStartErrorPrefix + e.what());
    }
}

void TessrinWkController::StopRunningScan() {
    if (CaptureSession && CaptureSession->IsRunning()) {
        CloseCameraScanner();
    }
    if (BarcodePicker && BarcodePicker->PresentingViewController() != nullptr) {
        BarcodePicker->StopScanning();
        BarcodePicker->DismissViewController(false);
        BarcodePicker->Dispose();
        BarcodePicker.reset();
    }
}

void TessrinWkController::StartCameraScanner() {
    auto context = std::make_shared<CameraScanContext>();
    context->controller = this;
    CameraOverlay = std::make_shared<BCCameraLayer>();

    CaptureSession = std::make_shared<Platform::CaptureSession>();
    context->session = CaptureSession.get();
    context->sounds = std::make_shared<SoundPlayer>();

    context->device = Platform::Backend::Get<Platform::CameraService>().DefaultVideoDevice();
    CaptureSession->AddInput(Platform::CaptureDeviceInput::FromDevice(context->device));

    auto output = std::make_shared<Platform::MetadataOutput>();
    auto delegate = std::make_shared<MyMetadataOutputDelegate>();
    output->SetMetadataObjectsDelegate(delegate);
    CaptureSession->AddOutput(output);
    output->SetMetadataObjectTypes(output->AvailableMetadataObjectTypes());

    PreviewLayer = Platform::PreviewLayer::ForSession(CaptureSession);
    PreviewLayer->SetVideoGravity(Platform::PreviewLayer::kGravityAspectFill);
    CameraOverlay->InsertSubviewAtBack(PreviewLayer);

    // A camera without a torch (every desktop camera) gets no torch button.
    CameraOverlay->TorchButton->SetHidden(!context->device->HasTorch());
    // The overlay's buttons work from the moment it is shown.
    CameraOverlay->TorchButton->TouchUpInside.Add([device = context->device] { ToggleTorch(*device); });
    CameraOverlay->CloseButton->TouchUpInside.Add([this] { CloseCameraScanner(); });
    delegate->CodeScanned.Add(
        [context](const void*, const std::shared_ptr<Platform::MachineReadableCodeObject>& code) {
            if (context->TakeCode()) {
                Platform::Spawn(HandleCode(context, code));
            }
        });

    GetView()->AddSubview(CameraOverlay);
    Platform::Application::Shared().SetStatusBarHidden(true);
    RunLayoutPass();

    try {
        CaptureSession->StartRunning();
        ConfigureForScanning(*context->device);
    } catch (...) {
        // A camera that does not start leaves nothing on screen.
        CloseCameraScanner();
        throw;
    }
}

void TessrinWkController::CloseCameraScanner() {
    try {
        if (CaptureSession) {
            CaptureSession->StopRunning();
        }
        if (PreviewLayer) {
            PreviewLayer->RemoveFromSuperlayer();
        }
        if (CameraOverlay) {
            CameraOverlay->RemoveFromSuperview();
        }
        Platform::Application::Shared().SetStatusBarHidden(false);
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

void TessrinWkController::DismissCameraScannerOnMainThread() {
    Platform::ViewController::InvokeOnMainThread([this] { DismissCameraScanner(); });
}

void TessrinWkController::DismissCameraScanner() {
    if (PreviewLayer) {
        PreviewLayer->RemoveFromSuperlayer();
    }
    if (CameraOverlay) {
        CameraOverlay->RemoveFromSuperview();
    }
    Platform::Application::Shared().SetStatusBarHidden(false);
    SetIndicatorVisible(true, false);
}

}  // namespace Tessrin::IOS::Views
