#pragma once

#include "platform/ui/View.h"

namespace Platform {

// The platform's spinner. Its frame starts at the style's own size at the origin.
class ActivityIndicatorView : public View {
public:
    // 0 large white, 1 white, 2 gray (the platform's values).
    static constexpr int kLargeWhite = 0;
    static constexpr int kWhite = 1;
    static constexpr int kGray = 2;

    explicit ActivityIndicatorView(int style);

    int Style() const { return style_; }
    static Size SizeForStyle(int style);

    void StartAnimating();
    void StopAnimating();
    bool IsAnimating() const { return animating_; }

private:
    int style_;
    bool animating_ = false;
};

}  // namespace Platform
