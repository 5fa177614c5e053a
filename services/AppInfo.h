#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Tessrin::IOS {

// The application's description as sent to and kept for the back end.
struct AppInfo {
    std::optional<std::string> Version;
    std::optional<std::string> DeviceText1;
    std::optional<std::string> DeviceText2;
    std::optional<std::string> Variant;
    std::optional<std::string> BaseUrl;
};

}  // namespace Tessrin::IOS
