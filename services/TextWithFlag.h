#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// A back-end value and a flag. Declared for the back-end interface; the application neither fills nor reads
// it. A value member holds any JSON value, null for nothing.
struct TextWithFlag {
    nlohmann::json Text;
    bool Flag = false;
};

inline void to_json(nlohmann::json& json, const TextWithFlag& r) {
    json = {{"text", r.Text}, {"flag", r.Flag}};
}

inline void from_json(const nlohmann::json& json, TextWithFlag& r) {
    r.Text = RecordJson::ReadReference(json, "text");
    r.Flag = RecordJson::ReadFlag(json, "flag");
}

}  // namespace Tessrin::IOS
