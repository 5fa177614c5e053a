#pragma once

#include <memory>

#include "platform/sdk/BarcodeKitCancelDelegate.h"
#include "platform/ui/View.h"

namespace Platform {

// The picker's overlay: its options and the view that carries the application's own controls.
class BarcodeKitOverlayController {
public:
    BarcodeKitOverlayController() : view_(std::make_shared<View>()) {}

    void ShowToolBar(bool show) { toolBar_ = show; }
    bool ToolBarShown() const { return toolBar_; }
    void SetBeepEnabled(bool enabled) { beep_ = enabled; }
    bool BeepEnabled() const { return beep_; }
    void SetTorchEnabled(bool enabled) { torch_ = enabled; }
    bool TorchEnabled() const { return torch_; }
    const std::shared_ptr<View>& GetView() const { return view_; }
    void SetCancelDelegate(std::shared_ptr<BarcodeKitCancelDelegate> delegate) {
        cancel_ = std::move(delegate);
    }
    const std::shared_ptr<BarcodeKitCancelDelegate>& CancelDelegate() const { return cancel_; }

    // The user's cancel in the overlay.
    void Cancel() {
        if (const auto delegate = cancel_) {
            delegate->DidCancel(*this, 0);
        }
    }

private:
    std::shared_ptr<View> view_;
    std::shared_ptr<BarcodeKitCancelDelegate> cancel_;
    bool toolBar_ = true;
    bool beep_ = true;
    bool torch_ = true;
};

}  // namespace Platform
