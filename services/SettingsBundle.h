#pragma once

#include <nlohmann/json.hpp>

namespace Tessrin::IOS {

// The Settings bundle's root property list.
class SettingsBundle {
public:
    // The "PreferenceSpecifiers" array; throws Platform::Error when the list or the array is missing.
    static nlohmann::json LoadSpecifiers();
};

}  // namespace Tessrin::IOS
