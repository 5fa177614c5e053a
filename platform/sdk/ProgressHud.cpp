/*
 * Drives one shared HUD from stored state. Show, ShowProgress and ShowStatus go through Apply, and
 * Dismiss and the status timer through Hide; both update the fields and the history first, then
 * call Changed, which brings the views in line with the fields. The views are built on first need
 * and reused after that.
 */
#include "platform/sdk/ProgressHud.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/core/Backend.h"
#include "platform/core/NoDestructor.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

namespace Platform {

namespace {

std::string FractionText(const std::optional<float>& progress) {
    if (!progress) {
        return "indeterminate";
    }
    char text[16];
    // Apply passes only fractions in 0..1, so the text fits easily: 0.456 becomes "0.46".
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(*progress));
    return text;
}

}  // namespace

ProgressHud& ProgressHud::Shared() {
    static NoDestructor<ProgressHud> hud;
    return *hud;
}

void ProgressHud::Show(const std::string& status, std::optional<float> progress, int maskType) {
    Shared().Apply(status, progress, maskType, false);
}

void ProgressHud::ShowProgress(const std::string& status, std::optional<float> progress, int maskType,
                               double /*minimumMilliseconds*/) {
    Apply(status, progress, maskType, false);
}

void ProgressHud::ShowStatus(const std::string& status, double milliseconds) {
    auto& hud = Shared();
    // The mask type in force is kept. Apply must run before the new timer is stored, because it
    // cancels whatever timer dismissTimer_ holds.
    hud.Apply(status, std::nullopt, hud.maskType_, true);
    // A negative time counts as 0, and part milliseconds are cut off: 1500.9 waits 1500.
    const auto delay = std::chrono::milliseconds(static_cast<long long>(std::max(0.0, milliseconds)));
    hud.dismissTimer_ = MainLoop::Current().PostAfter(delay, [] { Shared().Hide(); });
}

void ProgressHud::Dismiss() {
    Shared().Hide();
}

void ProgressHud::Apply(const std::string& status, std::optional<float> progress, int maskType,
                        bool statusOnly) {
    // A pending dismissal belongs to the status shown before; left running, it would hide the new
    // content early.
    if (dismissTimer_) {
        dismissTimer_->Invalidate();
        dismissTimer_.reset();
    }
    // A fraction outside 0..1 (or not a number) is never drawn: the ring spins instead.
    if (progress && !(std::isfinite(*progress) && *progress >= 0.0f && *progress <= 1.0f)) {
        progress.reset();
    }
    visible_ = true;
    status_ = status;
    progress_ = progress;
    maskType_ = maskType;
    statusOnly_ = statusOnly;
    // Uses the fraction as checked above, so a progress of 1.5 is recorded as "indeterminate".
    history_.push_back(statusOnly ? "status " + status : "show " + status + " " + FractionText(progress));
    Changed();
}

void ProgressHud::Hide() {
    if (dismissTimer_) {
        dismissTimer_->Invalidate();
        dismissTimer_.reset();
    }
    // Hiding a hidden HUD adds no second "dismiss" to the history.
    if (!visible_) {
        return;
    }
    visible_ = false;
    history_.push_back("dismiss");
    Changed();
}

void ProgressHud::BuildViews() {
    layer_ = std::make_shared<View>();
    box_ = std::make_shared<View>();
    statusLabel_ = std::make_shared<Label>();
    statusLabel_->SetAlignment(TextAlignment::Center);
    statusLabel_->SetLines(2);
    fractionLabel_ = std::make_shared<Label>();
    fractionLabel_->SetAlignment(TextAlignment::Center);
    spinner_ = std::make_shared<ActivityIndicatorView>(ActivityIndicatorView::kGray);
    layer_->AddSubview(box_);
    box_->AddSubview(spinner_);
    box_->AddSubview(fractionLabel_);
    box_->AddSubview(statusLabel_);
}

void ProgressHud::Changed() {
    Window* window = Backend::Has<Application>() ? Application::Shared().KeyWindow() : nullptr;
    // Without a key window only the drawing is skipped; the fields are already set, so the next
    // change with a window draws the current state.
    if (window == nullptr) {
        return;
    }
    // Comes before the visibility check because the hiding branch uses the spinner and layer too.
    if (!layer_) {
        BuildViews();
    }
    if (!visible_) {
        spinner_->StopAnimating();
        layer_->RemoveFromSuperview();
        return;
    }
    constexpr double kWidth = 200;
    constexpr double kHeight = 120;
    const Rect bounds = window->Bounds();
    layer_->SetFrame(bounds);
    layer_->SetBackgroundColor(Color::Clear());
    // The layer covers the whole window, so with a mask it takes the touches meant for the views
    // below, and with kMaskNone it lets them through.
    layer_->SetUserInteractionEnabled(maskType_ != kMaskNone);
    // Centres the box: in a 320 by 480 window its corner is at 60, 180.
    box_->SetFrame({(bounds.width - kWidth) / 2, (bounds.height - kHeight) / 2, kWidth, kHeight});
    box_->SetBackgroundColor(backgroundColor_);
    // Spinner and figure share the upper part of the box, so at most one shows: the spinner
    // without a fraction, the figure with one, neither for a plain status.
    const bool spinning = !statusOnly_ && !progress_;
    spinner_->SetHidden(!spinning);
    spinning ? spinner_->StartAnimating() : spinner_->StopAnimating();
    const Size spinnerSize = spinner_->Frame().GetSize();
    spinner_->SetFrame({(kWidth - spinnerSize.width) / 2, 24, spinnerSize.width, spinnerSize.height});
    fractionLabel_->SetHidden(statusOnly_ || !progress_);
    // Rounds to a whole percentage: 0.456 reads "46 %".
    fractionLabel_->SetText(progress_ ? std::to_string(static_cast<int>(std::lround(*progress_ * 100))) + " %"
                                      : "");
    fractionLabel_->SetTextColor(foregroundColor_);
    fractionLabel_->SetFont({"", 22});
    fractionLabel_->SetFrame({0, 16, kWidth, 40});
    statusLabel_->SetText(status_);
    statusLabel_->SetTextColor(foregroundColor_);
    statusLabel_->SetFrame({12, 64, kWidth - 24, 44});
    // Also true when another window has become key, which moves the layer there. Otherwise it is
    // raised above views added since.
    if (layer_->Superview() != window) {
        window->AddSubview(layer_);
    } else {
        window->BringSubviewToFront(layer_);
    }
}

}  // namespace Platform
