#include "platform/ui/Window.h"

#include <vector>

#include "platform/core/MainLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

namespace Platform {

void Window::SetRootViewController(std::shared_ptr<ViewController> controller) {
    root_ = std::move(controller);
}

void Window::MakeKeyAndVisible() {
    auto& application = Application::Shared();
    application.SetKeyWindow(this);
    SetHidden(false);
    if (root_ && !root_->GetView()->IsDescendantOf(*this)) {
        const auto& view = root_->GetView();
        view->SetFrame(Bounds());
        root_->BeginAppearance(false);
        AddSubview(view);
    }
    application.Note("window key and visible");
    LayoutNow();
}

bool Window::IsKeyWindow() const {
    return Application::Shared().KeyWindow() == this;
}

namespace {

// The controllers presented by the controller, by those it presents and, for a navigation controller,
// by those on its stack.
void CollectPresented(const ViewController& controller, std::vector<ViewController*>& presented) {
    if (const auto* navigation = dynamic_cast<const NavigationController*>(&controller)) {
        for (const auto& child : navigation->ViewControllers()) {
            CollectPresented(*child, presented);
        }
    }
    if (const auto& shown = controller.PresentedViewController()) {
        presented.push_back(shown.get());
        CollectPresented(*shown, presented);
    }
}

}  // namespace

void Window::TransitionToSize(Size size) {
    if (size == Frame().GetSize()) {
        return;
    }
    const Rect old = Bounds();
    if (root_) {
        root_->ViewWillTransitionToSize(size);
    }
    SetFrame({Frame().x, Frame().y, size.width, size.height});
    // A presented controller's view covers the window (full-screen presentation) and keeps covering it.
    std::vector<ViewController*> presented;
    if (root_) {
        CollectPresented(*root_, presented);
    }
    for (auto* controller : presented) {
        if (controller->IsViewLoaded() && controller->GetView()->Superview() == this &&
            controller->GetView()->Frame() == old) {
            controller->GetView()->SetFrame(Bounds());
        }
    }
    LayoutNow();
}

void Window::SetNeedsLayout() {
    if (layoutPending_) {
        return;
    }
    layoutPending_ = true;
    MainLoop::Current().Post([this] { LayoutNow(); });
}

void Window::LayoutNow() {
    layoutPending_ = false;
    if (root_) {
        root_->GetView()->SetFrame(Bounds());
        root_->RunLayoutPass();
    }
}

}  // namespace Platform
