#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// Two back-end values and a flag. Declared for the back-end interface; the application neither fills nor
// reads it. A value member holds any JSON value, null for nothing.
struct TextPairWithFlag {
    nlohmann::json First;
    nlohmann::json Second;
    bool Flag = false;
};

inline void to_json(nlohmann::json& json, const TextPairWithFlag& r) {
    json = {{"first", r.First}, {"second", r.Second}, {"flag", r.Flag}};
}

inline void from_json(const nlohmann::json& json, TextPairWithFlag& r) {
    r.First = RecordJson::ReadReference(json, "first");
    r.Second = RecordJson::ReadReference(json, "second");
    r.Flag = RecordJson::ReadFlag(json, "flag");
}

}  // namespace Tessrin::IOS
