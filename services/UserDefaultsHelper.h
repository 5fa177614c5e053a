#pragma once

#include <string>

namespace Tessrin::IOS {

class UserDefaultsHelper {
public:
    // The password of the stored encrypted values; a secret setting, never logged or shown.
    static const std::string& DecryptionPassword();
    // Says on the console when there is no password (none configured, or an empty one): the values
    // stored "encrypted" are then protected by nothing. Called once, at start.
    static void CheckDecryptionPassword();

    // Value first, key second; synchronised at once.
    static void SaveString(const std::string& value, const std::string& key);
    // "" when the key holds no string.
    static std::string GetString(const std::string& key);
};

}  // namespace Tessrin::IOS
