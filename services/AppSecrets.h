#pragma once

#include <map>
#include <optional>
#include <string>

namespace Tessrin::IOS {

// Secrets of the deployment (passwords, service keys, client values). They are settings, never texts:
// read from the environment (TESSRIN_ plus the name in upper snake case, DecryptionPassword ->
// TESSRIN_DECRYPTION_PASSWORD) or from the JSON settings file named by TESSRIN_SETTINGS (default
// $XDG_CONFIG_HOME/tessrin/settings.json). Never log or show a value. A settings file that other users
// can read, or that cannot be read or parsed, is reported once on the console, naming the file.
class AppSecrets {
public:
    static constexpr const char* kDecryptionPassword = "DecryptionPassword";
    static constexpr const char* kProximityKeyShared = "ProximityKeyShared";
    static constexpr const char* kProximityKeyEnvironment2 = "ProximityKeyEnvironment2";
    // The back end's token request body and the location service's client values.
    static constexpr const char* kTokenRequestBody = "TokenRequestBody";
    static constexpr const char* kLocationClientValue1 = "LocationClientValue1";
    static constexpr const char* kLocationClientValue2 = "LocationClientValue2";

    // The value, or "" when the deployment has none.
    static std::string Get(const std::string& name);
    static std::optional<std::string> Find(const std::string& name);

    // Reads the settings file once so that a problem with it (also: TESSRIN_SETTINGS names a file that
    // does not exist) is reported at start rather than at the first use of a secret.
    static void CheckSettingsFile();

    // For tests: a value that wins over the environment and the file.
    static void Override(const std::string& name, std::string value);

    static std::string EnvironmentName(const std::string& name);
    static std::string SettingsFilePath();
};

}  // namespace Tessrin::IOS
