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
    const Size old = frame_.GetSize();
    frame_ = frame;
    if (old != frame.GetSize()) {
        AutoresizeSubviews(old);
    }
    NotifyChanged();
}

namespace {

// One axis of a subview: its leading margin, its length and its trailing margin share the change of
// the superview's length among those that are flexible, in proportion to their lengths (evenly when
// those are all zero).
void Autoresize(double change, bool flexibleLead, bool flexibleLength, bool flexibleTrail, double superLength,
                double& origin, double& length) {
    const double trail = superLength - change - origin - length;
    const double lead = origin;
    const double parts[] = {flexibleLead ? lead : 0, flexibleLength ? length : 0, flexibleTrail ? trail : 0};
    const int flexible = (flexibleLead ? 1 : 0) + (flexibleLength ? 1 : 0) + (flexibleTrail ? 1 : 0);
    if (flexible == 0 || change == 0) {
        return;
    }
    const double total = parts[0] + parts[1] + parts[2];
    const auto share = [&](bool isFlexible, double part) {
        if (!isFlexible) {
            return 0.0;
        }
        return total > 0 ? change * part / total : change / flexible;
    };
    origin += share(flexibleLead, parts[0]);
    length = std::max(0.0, length + share(flexibleLength, parts[1]));
}

}  // namespace

void View::AutoresizeSubviews(Size old) {
    const Size now = frame_.GetSize();
    const auto children = subviews_;
    for (const auto& child : children) {
        const int mask = child->autoresizingMask_;
        if (mask == kAutoresizeNone) {
            continue;
        }
        Rect frame = child->frame_;
        Autoresize(now.width - old.width, (mask & kAutoresizeLeftMargin) != 0, (mask & kAutoresizeWidth) != 0,
                   (mask & kAutoresizeRightMargin) != 0, now.width, frame.x, frame.width);
        Autoresize(now.height - old.height, (mask & kAutoresizeTopMargin) != 0,
                   (mask & kAutoresizeHeight) != 0, (mask & kAutoresizeBottomMargin) != 0, now.height,
                   frame.y, frame.height);
        child->SetFrame(frame);
    }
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
