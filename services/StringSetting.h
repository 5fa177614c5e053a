#pragma once

#include <optional>
#include <string>

namespace Tessrin::IOS {

class StringSetting {
public:
    StringSetting() = default;

    // Null until loaded.
    static std::optional<std::string> Value;

    // The Settings bundle's default, registered in the registration domain.
    static void LoadDefault();
    // The value stored under the setting's key, or null.
    static void Load();
};

}  // namespace Tessrin::IOS
