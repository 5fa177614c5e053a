#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/CameraService.h"
#include "platform/media/FrameDecoder.h"
#include "platform/media/PreviewLayer.h"
#include "platform/sdk/BarcodeKitFrame.h"
#include "platform/sdk/BarcodeKitOverlayController.h"
#include "platform/sdk/BarcodeKitProcessFrameDelegate.h"
#include "platform/sdk/BarcodeKitScanDelegate.h"
#include "platform/sdk/BarcodeKitScanSession.h"
#include "platform/sdk/BarcodeKitSettings.h"
#include "platform/ui/ViewController.h"

namespace Platform {

// The kit's full-screen scanner: runs the default camera while scanning, reads the enabled symbologies
// off the main thread (dropping frames while one is read) and calls its delegates on the main loop.
class BarcodeKitPicker : public ViewController {
public:
    explicit BarcodeKitPicker(BarcodeKitSettings settings);
    ~BarcodeKitPicker() override;

    const BarcodeKitSettings& Settings() const { return settings_; }
    BarcodeKitOverlayController& OverlayController() { return overlay_; }
    // The camera picture behind the overlay, filling the picker.
    const std::shared_ptr<PreviewLayer>& Preview() const { return preview_; }
    void SetScanDelegate(std::shared_ptr<BarcodeKitScanDelegate> delegate) {
        scanDelegate_ = std::move(delegate);
    }
    void SetProcessFrameDelegate(std::shared_ptr<BarcodeKitProcessFrameDelegate> delegate) {
        frameDelegate_ = std::move(delegate);
    }
    const std::shared_ptr<BarcodeKitScanDelegate>& ScanDelegate() const { return scanDelegate_; }
    const std::shared_ptr<BarcodeKitProcessFrameDelegate>& ProcessFrameDelegate() const {
        return frameDelegate_;
    }

    // Throws Error when there is no camera, it cannot be opened, or the barcode readers cannot be loaded.
    void StartScanning();
    void PauseScanning() { paused_ = true; }
    void ResumeScanning() { paused_ = false; }
    void StopScanning();
    bool IsScanning() const { return stream_ != nullptr && !paused_; }
    bool IsPaused() const { return paused_; }
    void SwitchTorchOn(bool on);
    // Whether the camera scanning has a torch; false before scanning started.
    bool HasTorch() const;
    bool TorchOn() const { return torchOn_; }
    // Stops the camera and lets go of the delegates; the picker is done.
    void Dispose();
    bool IsDisposed() const { return disposed_; }

    // One processed frame with the codes read in it: the kit's own path, and a test's way in. Only codes
    // of an active symbol count are taken; of those, the first (single-code scan) or up to the maximum
    // per frame (matrix scan).
    void ProcessCodes(const BarcodeKitScanSession::Codes& read, VideoFrame frame = {});
    // A test's callback with a session it prepared.
    void DeliverScan(BarcodeKitScanSession& session);

    BarcodeKitScanSession& Session() { return session_; }
    const FrameDecoder* Decoder() const { return decoder_.get(); }

    void LoadView() override;
    void ViewWillLayoutSubviews() override;

private:
    std::vector<std::string> ReaderFormats() const;
    BarcodeKitScanSession::Codes AcceptedCodes(const BarcodeKitScanSession::Codes& read) const;
    void Deliver(BarcodeKitScanSession& session, BarcodeKitFrame& frame, bool anyNew);

    BarcodeKitSettings settings_;
    BarcodeKitOverlayController overlay_;
    std::shared_ptr<PreviewLayer> preview_ = std::make_shared<PreviewLayer>();
    BarcodeKitScanSession session_;
    std::shared_ptr<BarcodeKitScanDelegate> scanDelegate_;
    std::shared_ptr<BarcodeKitProcessFrameDelegate> frameDelegate_;
    std::shared_ptr<CaptureDevice> device_;
    std::unique_ptr<FrameDecoder> decoder_;
    std::unique_ptr<FrameStream> stream_;
    bool paused_ = false;
    bool torchOn_ = false;
    bool disposed_ = false;
};

}  // namespace Platform
