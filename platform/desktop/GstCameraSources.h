#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/TextUtil.h"

namespace Platform::Desktop {

// The picture and video files TESSRIN_CAMERA_SOURCE names (colon-separated) to play in place of a
// camera. The camera service and the camera authorisation read them by the same rule.
class GstCameraSources {
public:
    static std::vector<std::string> Parse(const char* value) {
        std::vector<std::string> paths;
        if (value == nullptr) {
            return paths;
        }
        for (auto& path : TextUtil::Split(value, ":")) {
            if (!path.empty()) {
                paths.push_back(std::move(path));
            }
        }
        return paths;
    }

    static std::vector<std::string> FromEnvironment() { return Parse(std::getenv("TESSRIN_CAMERA_SOURCE")); }

    // The first path that is not a file, or empty when every one is.
    static std::string FirstMissing(const std::vector<std::string>& paths) {
        for (const auto& path : paths) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error)) {
                return path;
            }
        }
        return {};
    }
};

}  // namespace Platform::Desktop
