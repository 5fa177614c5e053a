#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// Two texts sent to the back end after a registration.
struct RegistrationPair {
    std::optional<std::string> First;
    std::optional<std::string> Second;
};

inline void to_json(nlohmann::json& json, const RegistrationPair& r) {
    json = {{"first", RecordJson::Text(r.First)}, {"second", RecordJson::Text(r.Second)}};
}

inline void from_json(const nlohmann::json& json, RegistrationPair& r) {
    r.First = RecordJson::ReadText(json, "first");
    r.Second = RecordJson::ReadText(json, "second");
}

}  // namespace Tessrin::IOS
