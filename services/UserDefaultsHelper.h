#pragma once

#include <string>

namespace Tessrin::IOS {

class UserDefaultsHelper {
public:
    // The password of the stored encrypted values; a secret setting, never logged or shown.
    static const std::string& DecryptionPassword();

    // Value first, key second; synchronised at once.
    static void SaveString(const std::string& value, const std::string& key);
    // "" when the key holds no string.
    static std::string GetString(const std::string& key);
};

}  // namespace Tessrin::IOS
