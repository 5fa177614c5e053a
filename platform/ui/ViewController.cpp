#include "platform/ui/ViewController.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace Platform {

ViewController::~ViewController() = default;

const std::shared_ptr<View>& ViewController::GetView() {
    if (!view_) {
        LoadView();
        if (!view_) {
            view_ = std::make_shared<View>(Screen::Main().Bounds());
        }
        ViewDidLoad();
    }
    return view_;
}

void ViewController::LoadView() {
    view_ = std::make_shared<View>(Screen::Main().Bounds());
}

Window* ViewController::GetWindow() const {
    for (View* v = view_.get(); v != nullptr; v = v->Superview()) {
        if (auto* window = dynamic_cast<Window*>(v)) {
            return window;
        }
    }
    return nullptr;
}

void ViewController::PresentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           std::function<void()> completion) {
    if (!controller) {
        return;
    }
    // Present over the topmost presented controller, as the platform does.
    ViewController* presenter = this;
    while (presenter->presented_) {
        presenter = presenter->presented_.get();
    }
    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->PresentedBy(*presenter);
    if (Window* window = presenter->GetWindow() ? presenter->GetWindow() : GetWindow()) {
        const auto& view = controller->GetView();
        view->SetFrame(window->Bounds());
        controller->BeginAppearance(animated);
        window->AddSubview(view);
        window->SetNeedsLayout();
    } else {
        controller->GetView();
        controller->BeginAppearance(animated);
    }
    if (completion) {
        completion();
    }
}

void ViewController::DismissViewController(bool animated, std::function<void()> completion) {
    // Dismissing a presented controller asks its presenter; a presenter dismisses what it presented.
    ViewController* presenter = presented_ ? this : presenting_;
    if (presenter == nullptr && navigationController_ != nullptr) {
        // A controller inside a presented navigation controller dismisses that navigation controller.
        navigationController_->DismissViewController(animated, std::move(completion));
        return;
    }
    if (presenter == nullptr || !presenter->presented_) {
        if (completion) {
            completion();
        }
        return;
    }
    auto dismissed = presenter->presented_;
    if (dismissed->presented_) {
        dismissed->DismissViewController(animated);
    }
    dismissed->BeginDisappearance(animated);
    if (dismissed->IsViewLoaded()) {
        dismissed->view_->RemoveFromSuperview();
    }
    dismissed->presenting_ = nullptr;
    presenter->presented_.reset();
    if (completion) {
        completion();
    }
}

void ViewController::InvokeOnMainThread(std::function<void()> work) {
    auto& loop = MainLoop::Current();
    if (loop.IsMainThread()) {
        work();
    } else {
        loop.Post(std::move(work));
    }
}

void ViewController::ViewWillTransitionToSize(Size size) {
    if (presented_) {
        presented_->ViewWillTransitionToSize(size);
    }
}

void ViewController::RunLayoutPass() {
    if (!IsViewLoaded()) {
        return;
    }
    ViewWillLayoutSubviews();
    // Then each view lays out its own subviews (the scanner's overlay does), parents first.
    GetView()->LayoutIfNeeded();
    if (presented_) {
        presented_->RunLayoutPass();
    }
}

}  // namespace Platform
