#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/core/Error.h"
#include "platform/ui/Application.h"

namespace Platform {

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
    if (!root) {
        throw Error("a navigation controller needs a root view controller");
    }
    root->navigationController_ = this;
    stack_.push_back(std::move(root));
    bar_->SetBackgroundColor(Color::FromRgb(247, 247, 247));
    backButton_->SetTitle("Back");
    backButton_->SetTitleColor(Color::FromRgb(0, 122, 255));
    backButton_->TouchUpInside.Add([this] { PopViewController(true); }, this);
    // It only leaves the screen on top (the document viewer): Escape presses it while it shows.
    backButton_->SetAnswersEscape(true);
    titleLabel_->SetAlignment(TextAlignment::Center);
    bar_->AddSubview(backButton_);
    bar_->AddSubview(titleLabel_);
}

NavigationController::~NavigationController() {
    for (const auto& controller : stack_) {
        if (controller->navigationController_ == this) {
            controller->navigationController_ = nullptr;
        }
    }
}

void NavigationController::ViewDidLoad() {
    GetView()->AddSubview(bar_);
    ShowTop();
}

void NavigationController::ShowTop() {
    const auto& view = GetView();
    const auto& top = TopViewController()->GetView();
    top->SetFrame(view->Bounds());
    view->AddSubview(top);
    view->BringSubviewToFront(bar_);
    UpdateBar();
}

void NavigationController::UpdateBar() {
    const auto& item = TopViewController()->GetNavigationItem();
    titleLabel_->SetText(item.Title);
    backButton_->SetHidden(stack_.size() < 2);
    if (rightButton_ != item.RightBarButtonItem) {
        if (rightButton_) {
            rightButton_->RemoveFromSuperview();
        }
        rightButton_ = item.RightBarButtonItem;
        if (rightButton_) {
            if (rightButton_->Title().empty() && item.RightSystemItem == NavigationItem::kSystemItemAction) {
                rightButton_->SetTitle("Share");
                rightButton_->SetTitleColor(Color::FromRgb(0, 122, 255));
            }
            bar_->AddSubview(rightButton_);
        }
    }
}

void NavigationController::PushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
    if (!controller) {
        return;
    }
    TopViewController()->BeginDisappearance(animated);
    controller->navigationController_ = this;
    stack_.push_back(controller);
    if (IsViewLoaded()) {
        ShowTop();
        controller->BeginAppearance(animated);
        RunLayoutPass();
    }
}

std::shared_ptr<ViewController> NavigationController::PopViewController(bool animated) {
    if (stack_.size() < 2) {
        return nullptr;
    }
    auto popped = stack_.back();
    popped->BeginDisappearance(animated);
    if (popped->IsViewLoaded()) {
        popped->GetView()->RemoveFromSuperview();
    }
    popped->navigationController_ = nullptr;
    stack_.pop_back();
    if (IsViewLoaded()) {
        UpdateBar();
    }
    TopViewController()->BeginAppearance(animated);
    RunLayoutPass();
    return popped;
}

void NavigationController::SetNavigationBarHidden(bool hidden, bool animated) {
    barHidden_ = hidden;
    lastBarChangeAnimated_ = animated;
    bar_->SetHidden(hidden);
    Application::Shared().Note(std::string("navigation bar ") + (hidden ? "hidden" : "shown"));
}

void NavigationController::RunLayoutPass() {
    if (!IsViewLoaded()) {
        return;
    }
    ViewWillLayoutSubviews();
    const auto bounds = GetView()->Bounds();
    bar_->SetFrame({0, 20, bounds.width, 44});
    UpdateBar();
    backButton_->SetFrame({8, 0, 72, 44});
    titleLabel_->SetFrame({88, 0, std::max(0.0, bounds.width - 176), 44});
    if (rightButton_) {
        rightButton_->SetFrame({std::max(0.0, bounds.width - 80), 0, 72, 44});
    }
    TopViewController()->GetView()->SetFrame(bounds);
    TopViewController()->RunLayoutPass();
    if (PresentedViewController()) {
        PresentedViewController()->RunLayoutPass();
    }
}

void NavigationController::ViewWillTransitionToSize(Size size) {
    const auto stack = stack_;
    for (const auto& controller : stack) {
        controller->ViewWillTransitionToSize(size);
    }
    ViewController::ViewWillTransitionToSize(size);
}

void NavigationController::BeginAppearance(bool animated) {
    ViewWillAppear(animated);
    TopViewController()->BeginAppearance(animated);
}

void NavigationController::BeginDisappearance(bool animated) {
    ViewWillDisappear(animated);
    TopViewController()->BeginDisappearance(animated);
}

}  // namespace Platform
