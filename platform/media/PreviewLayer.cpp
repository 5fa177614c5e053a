#include "platform/media/PreviewLayer.h"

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

void PreviewLayer::ConsumeFrame(const VideoFrame& frame) {
    {
        const std::lock_guard lock(frameMutex_);
        latest_ = frame;
        if (redrawPending_) {
            return;
        }
        redrawPending_ = true;
    }
    std::weak_ptr<PreviewLayer> weak = std::static_pointer_cast<PreviewLayer>(shared_from_this());
    Backend::Current().Loop().Post([weak] {
        if (auto layer = weak.lock()) {
            {
                const std::lock_guard lock(layer->frameMutex_);
                layer->redrawPending_ = false;
            }
            layer->FrameChanged.Raise();
        }
    });
}

VideoFrame PreviewLayer::LatestFrame() const {
    const std::lock_guard lock(frameMutex_);
    return latest_;
}

}  // namespace Platform
