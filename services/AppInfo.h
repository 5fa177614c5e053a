#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// The application's description as sent to and kept for the back end.
struct AppInfo {
    std::optional<std::string> Version;
    std::optional<std::string> DeviceText1;
    std::optional<std::string> DeviceText2;
    std::optional<std::string> Variant;
    std::optional<std::string> BaseUrl;
};

inline void to_json(nlohmann::json& json, const AppInfo& r) {
    json = {{"version", RecordJson::Text(r.Version)},
            {"deviceText1", RecordJson::Text(r.DeviceText1)},
            {"deviceText2", RecordJson::Text(r.DeviceText2)},
            {"variant", RecordJson::Text(r.Variant)},
            {"baseUrl", RecordJson::Text(r.BaseUrl)}};
}

inline void from_json(const nlohmann::json& json, AppInfo& r) {
    r.Version = RecordJson::ReadText(json, "version");
    r.DeviceText1 = RecordJson::ReadText(json, "deviceText1");
    r.DeviceText2 = RecordJson::ReadText(json, "deviceText2");
    r.Variant = RecordJson::ReadText(json, "variant");
    r.BaseUrl = RecordJson::ReadText(json, "baseUrl");
}

}  // namespace Tessrin::IOS
