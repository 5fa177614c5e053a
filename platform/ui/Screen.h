#pragma once

#include "platform/ui/Rect.h"

namespace Platform {

class Screen {
public:
    explicit Screen(Rect bounds, double scale = 2.0) : bounds_(bounds), scale_(scale) {}

    static Screen& Main();

    Rect Bounds() const { return bounds_; }
    void SetBounds(Rect bounds) { bounds_ = bounds; }
    double Scale() const { return scale_; }

private:
    Rect bounds_;
    double scale_;
};

}  // namespace Platform
