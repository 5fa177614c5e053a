#pragma once

#include <memory>
#include <string>

#include "platform/core/Event.h"
#include "platform/media/CaptureOutput.h"
#include "platform/media/LatestFrameSlot.h"
#include "platform/media/VideoFrame.h"
#include "platform/ui/Rect.h"
#include "platform/ui/View.h"

namespace Platform {

class CaptureSession;

// The camera picture inside a view, with the video orientation of its connection (1 portrait,
// 2 upside down, 3 landscape right, 4 landscape left). It keeps the newest frame for the renderer.
class PreviewLayer : public View, public CaptureOutput {
public:
    static constexpr const char* kGravityAspect = "AVLayerVideoGravityResizeAspect";
    static constexpr const char* kGravityAspectFill = "AVLayerVideoGravityResizeAspectFill";
    static constexpr const char* kGravityResize = "AVLayerVideoGravityResize";

    PreviewLayer() = default;
    // Shows the session's frames once it runs.
    static std::shared_ptr<PreviewLayer> ForSession(const std::shared_ptr<CaptureSession>& session);

    int VideoOrientation() const { return videoOrientation_; }
    void SetVideoOrientation(int orientation) { videoOrientation_ = orientation; }
    const std::string& VideoGravity() const { return videoGravity_; }
    void SetVideoGravity(std::string gravity) { videoGravity_ = std::move(gravity); }
    const std::shared_ptr<CaptureSession>& Session() const { return session_; }
    void RemoveFromSuperlayer() { RemoveFromSuperview(); }

    // Where a picture of this size lies in the layer's bounds under its gravity: whole and centred
    // (aspect, also for a gravity it does not know), covering the bounds and centred with the rest cut
    // off (aspect fill), or stretched to the bounds (resize). Empty for an empty picture.
    Rect VideoRect(Size picture) const;

    // Any thread; never waits on the main loop.
    void ConsumeFrame(const VideoFrame& frame) override;
    // The newest frame; null before the first.
    std::shared_ptr<const VideoFrame> LatestFrame() const;
    // Raised on the main loop when a new frame is there to draw; a burst of frames raises it once.
    Event<> FrameChanged;

private:
    std::shared_ptr<CaptureSession> session_;
    int videoOrientation_ = 1;
    std::string videoGravity_ = kGravityAspect;
    LatestFrameSlot frames_;
};

}  // namespace Platform
