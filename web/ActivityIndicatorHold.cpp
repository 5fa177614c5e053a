#include "web/ActivityIndicatorHold.h"

namespace Tessrin::IOS::Controls {

bool ActivityIndicatorHold::Held() const {
    const std::lock_guard lock(ActivityIndicator::OverlayLock);
    const auto counted = countedOn_.lock();
    return counted && counted == ActivityIndicator::Current;
}

void ActivityIndicatorHold::Take() {
    if (Held()) {
        return;
    }
    ActivityIndicator::Show();
    countedOn_ = ActivityIndicator::Current;
}

void ActivityIndicatorHold::Release() {
    if (!Held()) {
        return;
    }
    countedOn_.reset();
    ActivityIndicator::Hide(false);
}

}  // namespace Tessrin::IOS::Controls
