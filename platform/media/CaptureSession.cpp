#include "platform/media/CaptureSession.h"

#include "platform/core/Backend.h"
#include "platform/core/Error.h"

namespace Platform {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::FromDevice(
    const std::shared_ptr<CaptureDevice>& device) {
    if (!device) {
        throw Error("no video camera");
    }
    return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(device));
}

CaptureSession::~CaptureSession() {
    StopRunning();
}

void CaptureSession::AddInput(const std::shared_ptr<CaptureDeviceInput>& input) {
    if (!input) {
        throw Error("a capture session input cannot be null");
    }
    if (input_) {
        throw Error("the capture session has an input already");
    }
    input_ = input;
}

void CaptureSession::AddOutput(const std::shared_ptr<CaptureOutput>& output) {
    {
        const std::lock_guard lock(*mutex_);
        outputs_.push_back(output);
    }
    output->AddedToSession(*this);
}

void CaptureSession::AddFrameObserver(std::weak_ptr<CaptureOutput> observer) {
    const std::lock_guard lock(*mutex_);
    observers_.push_back(std::move(observer));
}

void CaptureSession::StartRunning() {
    if (stream_) {
        return;
    }
    if (!input_) {
        throw Error("the capture session has no input");
    }
    stream_ = Backend::Get<CameraService>().StartFrames(*input_->Device(),
                                                        [this](const VideoFrame& frame) { Deliver(frame); });
}

void CaptureSession::StopRunning() {
    // Destroying the stream waits for a frame in delivery, so none arrives afterwards.
    stream_.reset();
}

void CaptureSession::Deliver(const VideoFrame& frame) {
    std::vector<std::shared_ptr<CaptureOutput>> targets;
    {
        const std::lock_guard lock(*mutex_);
        targets = outputs_;
        for (const auto& observer : observers_) {
            if (auto live = observer.lock()) {
                targets.push_back(std::move(live));
            }
        }
    }
    for (const auto& target : targets) {
        target->ConsumeFrame(frame);
    }
}

}  // namespace Platform
