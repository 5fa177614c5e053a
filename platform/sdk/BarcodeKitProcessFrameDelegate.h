#pragma once

namespace Platform {

class BarcodeKitFrame;
class BarcodeKitPicker;
class BarcodeKitScanSession;

// Told about every processed frame before the scan delegate.
class BarcodeKitProcessFrameDelegate {
public:
    virtual ~BarcodeKitProcessFrameDelegate() = default;
    virtual void DidProcessFrame(BarcodeKitPicker& picker, BarcodeKitFrame& frame,
                                 BarcodeKitScanSession& session) = 0;
};

}  // namespace Platform
