#pragma once

namespace Platform {

class BarcodeKitOverlayController;

// Told when the user cancels through the kit's overlay.
class BarcodeKitCancelDelegate {
public:
    virtual ~BarcodeKitCancelDelegate() = default;
    virtual void DidCancel(BarcodeKitOverlayController& overlay, int status) = 0;
};

}  // namespace Platform
