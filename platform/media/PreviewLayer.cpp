#include "platform/media/PreviewLayer.h"

#include <algorithm>

#include "platform/core/Backend.h"
#include "platform/core/MainLoop.h"
#include "platform/media/CaptureSession.h"

namespace Platform {

std::shared_ptr<PreviewLayer> PreviewLayer::ForSession(const std::shared_ptr<CaptureSession>& session) {
    auto layer = std::make_shared<PreviewLayer>();
    layer->session_ = session;
    if (session) {
        session->AddFrameObserver(std::static_pointer_cast<CaptureOutput>(layer));
    }
    return layer;
}

Rect PreviewLayer::VideoRect(Size picture) const {
    const Rect bounds = Bounds();
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    if (videoGravity_ == kGravityResize) {
        return bounds;
    }
    const double widthScale = bounds.width / picture.width;
    const double heightScale = bounds.height / picture.height;
    const double scale = videoGravity_ == kGravityAspectFill ? std::max(widthScale, heightScale)
                                                             : std::min(widthScale, heightScale);
    const double width = picture.width * scale;
    const double height = picture.height * scale;
    return {(bounds.width - width) / 2, (bounds.height - height) / 2, width, height};
}

void PreviewLayer::ConsumeFrame(const VideoFrame& frame) {
    // Only the first frame of a burst asks the main loop to draw; later ones replace it meanwhile.
    if (!frames_.Put(std::make_shared<const VideoFrame>(frame))) {
        return;
    }
    std::weak_ptr<PreviewLayer> weak = std::static_pointer_cast<PreviewLayer>(shared_from_this());
    Backend::Current().Loop().Post([weak] {
        if (auto layer = weak.lock()) {
            layer->frames_.Take();
            layer->FrameChanged.Raise();
        }
    });
}

std::shared_ptr<const VideoFrame> PreviewLayer::LatestFrame() const {
    return frames_.Newest();
}

}  // namespace Platform
