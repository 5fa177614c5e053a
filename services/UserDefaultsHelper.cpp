#include "services/UserDefaultsHelper.h"

#include "platform/core/Console.h"
#include "platform/foundation/UserDefaults.h"
#include "services/AppSecrets.h"

namespace Tessrin::IOS {

const std::string& UserDefaultsHelper::DecryptionPassword() {
    static const std::string password = AppSecrets::Get(AppSecrets::kDecryptionPassword);
    return password;
}

void UserDefaultsHelper::CheckDecryptionPassword() {
    if (DecryptionPassword().empty()) {
        Platform::Console::WriteLine(
            "Warning: no DecryptionPassword is configured (" +
            AppSecrets::EnvironmentName(AppSecrets::kDecryptionPassword) + " or the settings file " +
            AppSecrets::SettingsFilePath() +
            "): the stored page values and user pair are encrypted with an empty password, which "
            "protects nothing");
    }
}

void UserDefaultsHelper::SaveString(const std::string& value, const std::string& key) {
    auto& defaults = Platform::UserDefaults::Standard();
    defaults.SetString(key, value);
    defaults.Synchronize();
}

std::string UserDefaultsHelper::GetString(const std::string& key) {
    return Platform::UserDefaults::Standard().StringForKey(key).value_or("");
}

}  // namespace Tessrin::IOS
