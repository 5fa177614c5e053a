#pragma once

#include "platform/ui/Rect.h"

namespace Platform {

// The camera picture's layer inside a view: a frame and the video orientation of its connection
// (1 portrait, 2 upside down, 3 landscape right, 4 landscape left).
class PreviewLayer {
public:
    const Rect& Frame() const { return frame_; }
    void SetFrame(const Rect& frame) { frame_ = frame; }
    int VideoOrientation() const { return videoOrientation_; }
    void SetVideoOrientation(int orientation) { videoOrientation_ = orientation; }

private:
    Rect frame_;
    int videoOrientation_ = 1;
};

}  // namespace Platform
