/*
 * Works out the camera status from the file system on each call, so a device that appears later is
 * seen by the next query. There are two possible answers, authorised and restricted. An access
 * request wraps the same answer in a finished task, so nothing waits for a user.
 */
#include "platform/desktop/DesktopCameraAuthorization.h"

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/GstCameraSources.h"

namespace Platform::Desktop {
namespace {

bool HasCaptureDevice(const std::string& devFolder) {
    // With the error code, a folder that cannot be opened gives an empty range and so false, not
    // an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devFolder, error)) {
        if (entry.path().filename().string().rfind("video", 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int DesktopCameraAuthorization::StatusFor(const std::string& devFolder, const char* cameraSource) {
    // Named files replace the camera, and the camera service plays them only when every one is there.
    const auto files = GstCameraSources::Parse(cameraSource);
    if (!files.empty()) {
        return GstCameraSources::FirstMissing(files).empty() ? kAuthorized : kRestricted;
    }
    return HasCaptureDevice(devFolder) ? kAuthorized : kRestricted;
}

int DesktopCameraAuthorization::AuthorizationStatus() const {
    return StatusFor("/dev", std::getenv("TESSRIN_CAMERA_SOURCE"));
}

Task<bool> DesktopCameraAuthorization::RequestAccess() {
    return Task<bool>::FromResult(AuthorizationStatus() == kAuthorized);
}

}  // namespace Platform::Desktop
