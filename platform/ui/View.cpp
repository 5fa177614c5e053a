#include "platform/ui/View.h"

#include <algorithm>
#include <chrono>

#include "platform/core/MainLoop.h"

namespace Platform {

View::~View() {
    for (auto& child : subviews_) {
        child->superview_ = nullptr;
    }
}

void View::NotifyChanged() {
    if (peer_) {
        peer_->Changed(*this);
    }
}

void View::SetFrame(const Rect& frame) {
    frame_ = frame;
    NotifyChanged();
}

void View::SetAlpha(double alpha) {
    alpha_ = alpha;
    NotifyChanged();
}

void View::SetHidden(bool hidden) {
    hidden_ = hidden;
    NotifyChanged();
}

void View::SetBackgroundColor(std::optional<Color> color) {
    backgroundColor_ = color;
    NotifyChanged();
}

void View::AddSubview(const std::shared_ptr<View>& view) {
    if (!view || view.get() == this) {
        return;
    }
    auto keep = view;
    view->RemoveFromSuperview();
    view->superview_ = this;
    subviews_.push_back(std::move(keep));
    NotifyChanged();
}

void View::RemoveFromSuperview() {
    if (superview_ == nullptr) {
        return;
    }
    View* parent = superview_;
    superview_ = nullptr;
    auto& siblings = parent->subviews_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const std::shared_ptr<View>& v) { return v.get() == this; }),
                   siblings.end());
    parent->NotifyChanged();
}

void View::InsertSubviewAtBack(const std::shared_ptr<View>& view) {
    AddSubview(view);
    if (!subviews_.empty() && subviews_.back() == view) {
        std::rotate(subviews_.begin(), subviews_.end() - 1, subviews_.end());
        NotifyChanged();
    }
}

void View::BringSubviewToFront(const std::shared_ptr<View>& view) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end()) {
        return;
    }
    std::rotate(it, it + 1, subviews_.end());
    NotifyChanged();
}

bool View::IsDescendantOf(const View& other) const {
    for (const View* v = this; v != nullptr; v = v->superview_) {
        if (v == &other) {
            return true;
        }
    }
    return false;
}

void View::LayoutIfNeeded() {
    LayoutSubviews();
    const auto children = subviews_;
    for (const auto& child : children) {
        child->LayoutIfNeeded();
    }
}

void View::Animate(double durationSeconds, const std::function<void()>& animations,
                   std::function<void(bool)> completion) {
    if (animations) {
        animations();
    }
    if (!completion) {
        return;
    }
    const auto delay = std::chrono::milliseconds(static_cast<long long>(durationSeconds * 1000.0));
    MainLoop::Current().PostAfter(delay, [completion = std::move(completion)] { completion(true); });
}

}  // namespace Platform
