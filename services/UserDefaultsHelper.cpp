#include "services/UserDefaultsHelper.h"

#include "platform/foundation/UserDefaults.h"
#include "services/AppSecrets.h"

namespace Tessrin::IOS {

const std::string& UserDefaultsHelper::DecryptionPassword() {
    static const std::string password = AppSecrets::Get(AppSecrets::kDecryptionPassword);
    return password;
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
