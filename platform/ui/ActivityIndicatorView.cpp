/*
 * Sizes a spinner from its style and reports each start or stop through NotifyChanged.
 */
#include "platform/ui/ActivityIndicatorView.h"

namespace Platform {

ActivityIndicatorView::ActivityIndicatorView(int style)
    : View(Rect{0, 0, SizeForStyle(style).width, SizeForStyle(style).height}), style_(style) {}

Size ActivityIndicatorView::SizeForStyle(int style) {
    // Any style other than kLargeWhite, even an unknown one, gets 20 by 20.
    return style == kLargeWhite ? Size{37, 37} : Size{20, 20};
}

void ActivityIndicatorView::StartAnimating() {
    animating_ = true;
    NotifyChanged();
}

void ActivityIndicatorView::StopAnimating() {
    animating_ = false;
    NotifyChanged();
}

}  // namespace Platform
