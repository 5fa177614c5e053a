#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// The location service's token reply; further members are ignored.
struct AccessTokenResponse {
    std::optional<std::string> AccessToken;
};

inline void to_json(nlohmann::json& json, const AccessTokenResponse& r) {
    json = {{"access_token", RecordJson::Text(r.AccessToken)}};
}

inline void from_json(const nlohmann::json& json, AccessTokenResponse& r) {
    r.AccessToken = RecordJson::ReadText(json, "access_token");
}

}  // namespace Tessrin::IOS
