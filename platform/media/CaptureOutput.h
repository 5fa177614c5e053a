#pragma once

#include "platform/media/VideoFrame.h"

namespace Platform {

class CaptureSession;

// Something a capture session feeds with frames.
class CaptureOutput {
public:
    virtual ~CaptureOutput() = default;
    // Any thread; must not block.
    virtual void ConsumeFrame(const VideoFrame& frame) = 0;
    virtual void AddedToSession(CaptureSession& /*session*/) {}
};

}  // namespace Platform
