#pragma once

#include <nlohmann/json.hpp>

#include "services/RecordJson.h"

namespace Tessrin::IOS {

// Ten back-end values. Declared for the back-end interface; the application neither fills nor reads it.
// A value member holds any JSON value, null for nothing.
struct TenTexts {
    nlohmann::json Text1;
    nlohmann::json Text2;
    nlohmann::json Text3;
    nlohmann::json Text4;
    nlohmann::json Text5;
    nlohmann::json Text6;
    nlohmann::json Text7;
    nlohmann::json Text8;
    nlohmann::json Text9;
    nlohmann::json Text10;
};

inline void to_json(nlohmann::json& json, const TenTexts& r) {
    json = {{"text1", r.Text1}, {"text2", r.Text2},  {"text3", r.Text3}, {"text4", r.Text4},
            {"text5", r.Text5}, {"text6", r.Text6},  {"text7", r.Text7}, {"text8", r.Text8},
            {"text9", r.Text9}, {"text10", r.Text10}};
}

inline void from_json(const nlohmann::json& json, TenTexts& r) {
    r.Text1 = RecordJson::ReadReference(json, "text1");
    r.Text2 = RecordJson::ReadReference(json, "text2");
    r.Text3 = RecordJson::ReadReference(json, "text3");
    r.Text4 = RecordJson::ReadReference(json, "text4");
    r.Text5 = RecordJson::ReadReference(json, "text5");
    r.Text6 = RecordJson::ReadReference(json, "text6");
    r.Text7 = RecordJson::ReadReference(json, "text7");
    r.Text8 = RecordJson::ReadReference(json, "text8");
    r.Text9 = RecordJson::ReadReference(json, "text9");
    r.Text10 = RecordJson::ReadReference(json, "text10");
}

}  // namespace Tessrin::IOS
