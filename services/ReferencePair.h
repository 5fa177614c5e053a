#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// Two back-end values, the shape that several declared records share. A value member holds any JSON value,
// null for nothing.
struct ReferencePair {
    nlohmann::json First;
    nlohmann::json Second;
};

inline void to_json(nlohmann::json& json, const ReferencePair& r) {
    json = {{"first", r.First}, {"second", r.Second}};
}

inline void from_json(const nlohmann::json& json, ReferencePair& r) {
    r.First = RecordJson::ReadReference(json, "first");
    r.Second = RecordJson::ReadReference(json, "second");
}

}  // namespace Tessrin::IOS
