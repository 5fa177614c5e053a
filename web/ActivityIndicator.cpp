#include "web/ActivityIndicator.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"

namespace Tessrin::IOS::Controls {

namespace {

constexpr int kFlexibleWidthAndHeight = 18;
constexpr int kFlexibleMargins = 45;
constexpr double kOverlayAlpha = 0.5;

}  // namespace

std::shared_ptr<ActivityIndicator> ActivityIndicator::Current;
std::shared_ptr<ActivityIndicator> ActivityIndicator::Fading;
std::int32_t ActivityIndicator::ShowCount = 0;
std::recursive_mutex ActivityIndicator::OverlayLock;
std::recursive_mutex ActivityIndicator::AlertLock;
bool ActivityIndicator::AlertShown = false;

ActivityIndicator::ActivityIndicator(Platform::Rect frame) : View(frame) {}

std::shared_ptr<ActivityIndicator> ActivityIndicator::CreateOverlay() {
    auto overlay = std::make_shared<ActivityIndicator>(Platform::Screen::Main().Bounds());
    overlay->SetBackgroundColor(Platform::Color::Black());
    overlay->SetAlpha(kOverlayAlpha);
    overlay->SetAutoresizingMask(kFlexibleWidthAndHeight);
    const double width = overlay->Frame().width;
    const double height = overlay->Frame().height;

    overlay->Spinner =
        std::make_shared<Platform::ActivityIndicatorView>(Platform::ActivityIndicatorView::kLargeWhite);
    const auto& spinner = overlay->Spinner;
    const double w = spinner->Frame().width;
    const double h = spinner->Frame().height;
    spinner->SetFrame({width * 0.5 - w * 0.5, height * 0.5 - h * 0.5, w, h});
    spinner->SetAutoresizingMask(kFlexibleMargins);
    overlay->AddSubview(spinner);
    spinner->StartAnimating();
    return overlay;
}

void ActivityIndicator::Show() {
    const std::lock_guard lock(OverlayLock);
    ++ShowCount;
    if (Current) {
        return;
    }
    // The count goes up first, so a failure while building leaves no count without an overlay.
    try {
        Current = CreateOverlay();
        if (AppDelegate::Window) {
            AppDelegate::Window->AddSubview(Current);
        }
    } catch (...) {
        Current.reset();
        ShowCount = 0;
        throw;
    }
}

void ActivityIndicator::Hide(bool force) {
    {
        const std::lock_guard lock(OverlayLock);
        if (!Current) {
            return;
        }
        if (!force && ShowCount >= 2) {
            --ShowCount;
            return;
        }
        if (Fading) {
            Fading->SetAlpha(0);
            RemoveFadingOverlay();
        }
        Fading = Current;
        Current.reset();
        ShowCount = 0;
    }
    // The completion removes whatever is fading when it fires, which may be a later overlay.
    Platform::View::Animate(
        kFadeSeconds,
        [] {
            if (Fading) {
                Fading->SetAlpha(0);
            }
        },
        [](bool) { RemoveFadingOverlay(); });
}

void ActivityIndicator::RemoveFadingOverlay() {
    if (Fading) {
        Fading->RemoveFromSuperview();
        Fading.reset();
    }
}

void ActivityIndicator::ShowAlertOnce(const std::string& message) {
    const std::lock_guard lock(AlertLock);
    if (AlertShown) {
        return;
    }
    AlertShown = true;
    const auto alert = std::make_shared<Platform::AlertView>(
        Texts::IndicatorAlertTitle, message, Texts::AlertCancelTitle, std::vector<std::string>{});
    alert->Clicked.Add([](std::int64_t) { ResetAlert(); }, alert.get());
    alert->Show();
}

void ActivityIndicator::ResetAlert() {
    const std::lock_guard lock(AlertLock);
    AlertShown = false;
}

}  // namespace Tessrin::IOS::Controls
