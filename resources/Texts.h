#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace Tessrin::IOS {

// The configured texts of the build, one named value each (see texts/*.def). A deployment may replace
// values with a JSON object of name -> text (ApplyOverrides); unknown names are rejected.
struct Texts {
#define TEXT(name, value) static inline std::string name = value;
#include "resources/texts/Notifications.def"
#include "resources/texts/Scanning.def"
#include "resources/texts/Services.def"
#include "resources/texts/Shell.def"
#include "resources/texts/Web.def"
#undef TEXT

    // Throws Platform::Error naming the first unknown name or non-text value.
    static void ApplyOverrides(const nlohmann::json& overrides);
    // Reads the file named by TESSRIN_TEXTS, when set.
    static void LoadOverridesFromEnvironment();
};

}  // namespace Tessrin::IOS
