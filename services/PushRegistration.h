/*
 * Maps one registration record to and from JSON: to_json writes four members and from_json looks
 * up the same names, so a renamed key must change in both.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// The device registration uploaded to the back end.
struct PushRegistration {
    std::optional<std::string> ChannelId;
    std::optional<std::string> UserValue;
    bool Enabled = false;
    std::optional<std::string> ClientTag;
};

inline void to_json(nlohmann::json& json, const PushRegistration& r) {
    json = {{"channelId", RecordJson::Text(r.ChannelId)},
            {"userValue", RecordJson::Text(r.UserValue)},
            {"enabled", r.Enabled},
            {"clientTag", RecordJson::Text(r.ClientTag)}};
}

// Missing or null members give absent texts and a false flag, while a member of another type makes
// the read throw.
inline void from_json(const nlohmann::json& json, PushRegistration& r) {
    r.ChannelId = RecordJson::ReadText(json, "channelId");
    r.UserValue = RecordJson::ReadText(json, "userValue");
    r.Enabled = RecordJson::ReadFlag(json, "enabled");
    r.ClientTag = RecordJson::ReadText(json, "clientTag");
}

}  // namespace Tessrin::IOS
