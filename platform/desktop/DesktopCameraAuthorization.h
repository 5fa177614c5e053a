#pragma once

#include <string>

#include "platform/media/CameraAuthorization.h"

namespace Platform::Desktop {

// A desktop asks nobody for the camera. When TESSRIN_CAMERA_SOURCE names image or video files to scan
// from, it is authorised when every one of them exists; otherwise when a capture device exists.
class DesktopCameraAuthorization final : public CameraAuthorization {
public:
    int AuthorizationStatus() const override;
    Task<bool> RequestAccess() override;

    // The decision itself, for tests: devFolder is where capture devices appear.
    static int StatusFor(const std::string& devFolder, const char* cameraSource);
};

}  // namespace Platform::Desktop
