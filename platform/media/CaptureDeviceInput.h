#pragma once

#include <memory>

#include "platform/media/CaptureDevice.h"

namespace Platform {

// A camera as a capture session's input.
class CaptureDeviceInput {
public:
    // Throws Error when there is no device.
    static std::shared_ptr<CaptureDeviceInput> FromDevice(const std::shared_ptr<CaptureDevice>& device);
    const std::shared_ptr<CaptureDevice>& Device() const { return device_; }

private:
    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
    std::shared_ptr<CaptureDevice> device_;
};

}  // namespace Platform
