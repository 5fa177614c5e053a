#pragma once

#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/media/CameraService.h"

namespace Platform::Sim {

// A camera a test configures; frames flow only when the test delivers them.
class SimCameraService final : public CameraService {
public:
    // No device: the default-device query answers null.
    void SetDevice(std::shared_ptr<CaptureDevice> device) { device_ = std::move(device); }
    void FailToOpen(bool fail) { failToOpen_ = fail; }

    std::shared_ptr<CaptureDevice> DefaultVideoDevice() override { return device_; }

    std::unique_ptr<FrameStream> StartFrames(CaptureDevice& /*device*/, FrameHandler onFrame) override {
        if (failToOpen_) {
            throw Error("the camera cannot be opened");
        }
        auto stream = std::make_unique<Stream>(*this);
        handler_ = std::move(onFrame);
        ++starts_;
        return stream;
    }

    bool Streaming() const { return streaming_ > 0; }
    int Starts() const { return starts_; }
    // Hands a frame to the running session, as the camera's thread would.
    void DeliverFrame(const VideoFrame& frame) {
        if (streaming_ > 0 && handler_) {
            handler_(frame);
        }
    }

private:
    class Stream final : public FrameStream {
    public:
        explicit Stream(SimCameraService& owner) : owner_(owner) { ++owner_.streaming_; }
        ~Stream() override { --owner_.streaming_; }

    private:
        SimCameraService& owner_;
    };

    std::shared_ptr<CaptureDevice> device_;
    FrameHandler handler_;
    bool failToOpen_ = false;
    int streaming_ = 0;
    int starts_ = 0;
};

}  // namespace Platform::Sim
