#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// A second pair of back-end values. Declared for the back-end interface; the application neither fills nor
// reads it. A value member holds any JSON value, null for nothing.
struct TextPairB {
    nlohmann::json First;
    nlohmann::json Second;
};

inline void to_json(nlohmann::json& json, const TextPairB& r) {
    json = {{"first", r.First}, {"second", r.Second}};
}

inline void from_json(const nlohmann::json& json, TextPairB& r) {
    r.First = RecordJson::ReadReference(json, "first");
    r.Second = RecordJson::ReadReference(json, "second");
}

}  // namespace Tessrin::IOS
