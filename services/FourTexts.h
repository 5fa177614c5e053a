#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// Four back-end values. Declared for the back-end interface; the application neither fills nor reads it.
// A value member holds any JSON value, null for nothing.
struct FourTexts {
    nlohmann::json Text1;
    nlohmann::json Text2;
    nlohmann::json Text3;
    nlohmann::json Text4;
};

inline void to_json(nlohmann::json& json, const FourTexts& r) {
    json = {{"text1", r.Text1}, {"text2", r.Text2}, {"text3", r.Text3}, {"text4", r.Text4}};
}

inline void from_json(const nlohmann::json& json, FourTexts& r) {
    r.Text1 = RecordJson::ReadReference(json, "text1");
    r.Text2 = RecordJson::ReadReference(json, "text2");
    r.Text3 = RecordJson::ReadReference(json, "text3");
    r.Text4 = RecordJson::ReadReference(json, "text4");
}

}  // namespace Tessrin::IOS
