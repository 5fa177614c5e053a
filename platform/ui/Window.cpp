#include "platform/ui/Window.h"

#include "platform/core/MainLoop.h"
#include "platform/ui/Application.h"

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
