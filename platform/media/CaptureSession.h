#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/media/CameraService.h"
#include "platform/media/CaptureDeviceInput.h"
#include "platform/media/CaptureOutput.h"

namespace Platform {

// Connects a camera input to outputs and runs the camera while it is running.
class CaptureSession {
public:
    CaptureSession() = default;
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Throws Error when the input is null or the session has one already.
    void AddInput(const std::shared_ptr<CaptureDeviceInput>& input);
    void AddOutput(const std::shared_ptr<CaptureOutput>& output);
    const std::vector<std::shared_ptr<CaptureOutput>>& Outputs() const { return outputs_; }
    const std::shared_ptr<CaptureDeviceInput>& Input() const { return input_; }

    // Throws Error when there is no input or the camera cannot be opened.
    void StartRunning();
    // Stopping a stopped session does nothing.
    void StopRunning();
    bool IsRunning() const { return stream_ != nullptr; }

    // Frames are also shown by previews; each gets every frame (any thread).
    void AddFrameObserver(std::weak_ptr<CaptureOutput> observer);

private:
    void Deliver(const VideoFrame& frame);

    std::shared_ptr<CaptureDeviceInput> input_;
    std::vector<std::shared_ptr<CaptureOutput>> outputs_;
    std::vector<std::weak_ptr<CaptureOutput>> observers_;
    std::unique_ptr<FrameStream> stream_;
    // Guards the lists against the streaming thread.
    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
};

}  // namespace Platform
