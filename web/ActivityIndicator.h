#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/View.h"

namespace Tessrin::IOS::Controls {

// The application's one loading overlay: a translucent full-window view with a spinner. Show requests
// are counted so overlapping flows keep it up until the last one releases it; a forced hide clears it.
// Main thread only; the locks mirror the platform's re-entrant monitors.
class ActivityIndicator : public Platform::View {
public:
    static constexpr const char* kRegisteredName = "Tessrin_IOS_Controls_ActivityIndicator";
    static constexpr double kFadeSeconds = 0.5;

    explicit ActivityIndicator(Platform::Rect frame);

    std::shared_ptr<Platform::ActivityIndicatorView> Spinner;

    static std::shared_ptr<ActivityIndicator> Current;
    static std::shared_ptr<ActivityIndicator> Fading;
    static std::int32_t ShowCount;
    static std::recursive_mutex OverlayLock;
    static std::recursive_mutex AlertLock;
    static bool AlertShown;

    static void Show();
    static void Hide(bool force);
    static void RemoveFadingOverlay();
    static void ShowAlertOnce(const std::string& message);
    static void ResetAlert();

private:
    static std::shared_ptr<ActivityIndicator> CreateOverlay();
};

}  // namespace Tessrin::IOS::Controls
