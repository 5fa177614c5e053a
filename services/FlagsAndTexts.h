#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// Two flags and two back-end values. Declared for the back-end interface; the application neither fills nor
// reads it. A value member holds any JSON value, null for nothing.
struct FlagsAndTexts {
    bool Flag1 = false;
    bool Flag2 = false;
    nlohmann::json Text1;
    nlohmann::json Text2;
};

inline void to_json(nlohmann::json& json, const FlagsAndTexts& r) {
    json = {{"flag1", r.Flag1}, {"flag2", r.Flag2}, {"text1", r.Text1}, {"text2", r.Text2}};
}

inline void from_json(const nlohmann::json& json, FlagsAndTexts& r) {
    r.Flag1 = RecordJson::ReadFlag(json, "flag1");
    r.Flag2 = RecordJson::ReadFlag(json, "flag2");
    r.Text1 = RecordJson::ReadReference(json, "text1");
    r.Text2 = RecordJson::ReadReference(json, "text2");
}

}  // namespace Tessrin::IOS
