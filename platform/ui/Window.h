#pragma once

#include <memory>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace Platform {

class Window : public View {
public:
    explicit Window(Rect frame) : View(frame) { SetHidden(true); }

    const std::shared_ptr<ViewController>& RootViewController() const { return root_; }
    void SetRootViewController(std::shared_ptr<ViewController> controller);

    // Becomes the key window, shows the root controller's view and runs the first layout pass.
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;

    // The screen changed size under the window (a desktop window resized): the controllers hear of the
    // new size, the window and the full-screen views of its controllers take it, the subviews follow by
    // their autoresizing masks and a layout pass runs, as on the phone.
    void TransitionToSize(Size size);

    // A layout pass on the next turn of the main loop (several requests make one pass).
    void SetNeedsLayout();
    void LayoutNow();

private:
    std::shared_ptr<ViewController> root_;
    bool layoutPending_ = false;
};

}  // namespace Platform
