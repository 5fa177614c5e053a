#pragma once

#include <functional>
#include <memory>

#include "platform/media/CaptureDevice.h"
#include "platform/media/VideoFrame.h"

namespace Platform {

// Frames flowing from a camera until the stream is destroyed.
class FrameStream {
public:
    virtual ~FrameStream() = default;
};

// The backend's cameras.
class CameraService {
public:
    // Called on a streaming thread of the backend's choosing, one frame at a time.
    using FrameHandler = std::function<void(const VideoFrame&)>;

    virtual ~CameraService() = default;
    // The default video camera, or null when there is none.
    virtual std::shared_ptr<CaptureDevice> DefaultVideoDevice() = 0;
    // Throws Error when the camera cannot be opened.
    virtual std::unique_ptr<FrameStream> StartFrames(CaptureDevice& device, FrameHandler onFrame) = 0;
};

}  // namespace Platform
