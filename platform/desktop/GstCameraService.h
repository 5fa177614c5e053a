#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/CameraService.h"

namespace Platform::Desktop {

// Camera frames through GStreamer: a v4l2 camera, or the image and video files named by
// TESSRIN_CAMERA_SOURCE (colon-separated paths), played round and round as if held to a camera.
// The desktop has no torch and no focus controls.
class GstCameraService final : public CameraService {
public:
    // Empty paths: the environment's, else /dev/video0 when there is one.
    explicit GstCameraService(std::vector<std::string> filePaths = {});

    std::shared_ptr<CaptureDevice> DefaultVideoDevice() override;
    std::unique_ptr<FrameStream> StartFrames(CaptureDevice& device, FrameHandler onFrame) override;

    static std::vector<std::string> PathsFromEnvironment();

private:
    std::vector<std::string> filePaths_;
};

}  // namespace Platform::Desktop
