#include "platform/desktop/DesktopCameraAuthorization.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace Platform::Desktop {
namespace {

bool HasCaptureDevice(const std::string& devFolder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devFolder, error)) {
        if (entry.path().filename().string().rfind("video", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The variable lists files separated by the path separator; one that exists is enough.
bool NamesExistingFile(const char* cameraSource) {
    if (cameraSource == nullptr) {
        return false;
    }
    std::istringstream list{std::string(cameraSource)};
    for (std::string path; std::getline(list, path, ':');) {
        std::error_code error;
        if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int DesktopCameraAuthorization::StatusFor(const std::string& devFolder, const char* cameraSource) {
    return HasCaptureDevice(devFolder) || NamesExistingFile(cameraSource) ? kAuthorized : kRestricted;
}

int DesktopCameraAuthorization::AuthorizationStatus() const {
    return StatusFor("/dev", std::getenv("TESSRIN_CAMERA_SOURCE"));
}

Task<bool> DesktopCameraAuthorization::RequestAccess() {
    return Task<bool>::FromResult(AuthorizationStatus() == kAuthorized);
}

}  // namespace Platform::Desktop
