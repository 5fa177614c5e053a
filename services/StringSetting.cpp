/*
 * Keeps one text setting in the static Value. LoadDefault takes it from the Settings bundle and
 * registers it with the user defaults; Load replaces Value with what the user defaults return for
 * the key, null included.
 */
#include "services/StringSetting.h"

#include "platform/core/Error.h"
#include "platform/foundation/UserDefaults.h"
#include "resources/Texts.h"
#include "services/SettingsBundle.h"

namespace Tessrin::IOS {

std::optional<std::string> StringSetting::Value;

void StringSetting::LoadDefault() {
    const auto specifiers = SettingsBundle::LoadSpecifiers();
    // The loop doesn't stop at a match, so with duplicate keys the last default wins.
    for (const auto& specifier : specifiers) {
        const auto key = specifier.find("Key");
        if (key == specifier.end()) {
            continue;
        }
        if (!key->is_string()) {
            throw Platform::Error("a specifier's Key is not a text", "InvalidCastException");
        }
        if (key->get_ref<const std::string&>() != Texts::StringSettingKey) {
            continue;
        }
        const auto value = specifier.find("DefaultValue");
        if (value == specifier.end() || value->is_null()) {
            throw Platform::Error("the default of " + Texts::StringSettingKey + " is missing",
                                  "NullReferenceException");
        }
        // Other JSON types are kept as their JSON text: 5 becomes "5" and true becomes "true".
        Value = value->is_string() ? value->get<std::string>() : value->dump();
    }
    Platform::UserDefaults::Standard().RegisterDefaults(
        {{Texts::StringSettingKey, Value ? nlohmann::json(*Value) : nlohmann::json(nullptr)}});
}

void StringSetting::Load() {
    Value = Platform::UserDefaults::Standard().StringForKey(Texts::StringSettingKey);
}

}  // namespace Tessrin::IOS
