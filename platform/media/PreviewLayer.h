#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/core/Event.h"
#include "platform/media/CaptureOutput.h"
#include "platform/media/VideoFrame.h"
#include "platform/ui/View.h"

namespace Platform {

class CaptureSession;

// The camera picture inside a view, with the video orientation of its connection (1 portrait,
// 2 upside down, 3 landscape right, 4 landscape left). It keeps the newest frame for the renderer.
class PreviewLayer : public View, public CaptureOutput {
public:
    static constexpr const char* kGravityAspectFill = "AVLayerVideoGravityResizeAspectFill";

    PreviewLayer() = default;
    // Shows the session's frames once it runs.
    static std::shared_ptr<PreviewLayer> ForSession(const std::shared_ptr<CaptureSession>& session);

    int VideoOrientation() const { return videoOrientation_; }
    void SetVideoOrientation(int orientation) { videoOrientation_ = orientation; }
    const std::string& VideoGravity() const { return videoGravity_; }
    void SetVideoGravity(std::string gravity) { videoGravity_ = std::move(gravity); }
    const std::shared_ptr<CaptureSession>& Session() const { return session_; }
    void RemoveFromSuperlayer() { RemoveFromSuperview(); }

    void ConsumeFrame(const VideoFrame& frame) override;
    // The newest frame shown; empty before the first.
    VideoFrame LatestFrame() const;
    // Raised on the main loop when a new frame is there to draw (at most one pending at a time).
    Event<> FrameChanged;

private:
    std::shared_ptr<CaptureSession> session_;
    int videoOrientation_ = 1;
    std::string videoGravity_;
    mutable std::mutex frameMutex_;
    VideoFrame latest_;
    bool redrawPending_ = false;
};

}  // namespace Platform
