#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// The application's description as written to the Settings page; the texts without a name of their own
// are never set.
struct AppInfo {
    std::optional<std::string> BundleVersion;
    std::optional<std::string> Text2;
    std::optional<std::string> Text3;
    std::optional<std::string> BaseUrl;
    std::optional<std::string> Text5;
    std::optional<std::string> DeviceText2;
    std::optional<std::string> VariantText;
    std::optional<std::string> DeviceText1;
    std::optional<std::string> Text9;
    std::optional<std::string> Text10;
};

inline void to_json(nlohmann::json& json, const AppInfo& r) {
    json = {{"bundleVersion", RecordJson::Text(r.BundleVersion)},
            {"text2", RecordJson::Text(r.Text2)},
            {"text3", RecordJson::Text(r.Text3)},
            {"baseUrl", RecordJson::Text(r.BaseUrl)},
            {"text5", RecordJson::Text(r.Text5)},
            {"deviceText2", RecordJson::Text(r.DeviceText2)},
            {"variantText", RecordJson::Text(r.VariantText)},
            {"deviceText1", RecordJson::Text(r.DeviceText1)},
            {"text9", RecordJson::Text(r.Text9)},
            {"text10", RecordJson::Text(r.Text10)}};
}

inline void from_json(const nlohmann::json& json, AppInfo& r) {
    r.BundleVersion = RecordJson::ReadText(json, "bundleVersion");
    r.Text2 = RecordJson::ReadText(json, "text2");
    r.Text3 = RecordJson::ReadText(json, "text3");
    r.BaseUrl = RecordJson::ReadText(json, "baseUrl");
    r.Text5 = RecordJson::ReadText(json, "text5");
    r.DeviceText2 = RecordJson::ReadText(json, "deviceText2");
    r.VariantText = RecordJson::ReadText(json, "variantText");
    r.DeviceText1 = RecordJson::ReadText(json, "deviceText1");
    r.Text9 = RecordJson::ReadText(json, "text9");
    r.Text10 = RecordJson::ReadText(json, "text10");
}

}  // namespace Tessrin::IOS
