#include "services/AppSettings.h"

#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "resources/Texts.h"
#include "services/AppInfo.h"
#include "services/SettingsBundle.h"

namespace Tessrin::IOS {

std::int32_t AppSettings::Environment = 0;
std::int32_t AppSettings::SecondSwitch = 0;
const Platform::Color AppSettings::GrayColor = Platform::Color::FromRgb(243, 243, 243);
const Platform::Color AppSettings::RedColor = Platform::Color::FromRgb(200, 0, 28);

std::string AppSettings::BundleVersion() {
    const auto value = Platform::Bundle::Main().ObjectForInfoDictionaryKey(Texts::BundleVersionKey);
    if (!value || value->is_null()) {
        throw Platform::Error("the information dictionary has no " + Texts::BundleVersionKey,
                              "NullReferenceException");
    }
    return value->is_string() ? value->get<std::string>() : value->dump();
}

void AppSettings::ForceDefaults() {
    Environment = 0;
    SecondSwitch = 2;
    auto& defaults = Platform::UserDefaults::Standard();
    defaults.SetString(Texts::AppVersionKey, BundleVersion());
    defaults.Synchronize();
}

void AppSettings::WriteInfoStrings(const std::string& variantText, const std::string& baseUrl) {
    const auto& device = Platform::Device::Current();
    AppInfo info;
    info.BundleVersion = BundleVersion();
    // The first device text is read before the second.
    info.DeviceText1 = device.Model();
    info.DeviceText2 = device.SystemVersion();
    info.VariantText = variantText;
    info.BaseUrl = baseUrl;
    auto& defaults = Platform::UserDefaults::Standard();
    defaults.SetString(Texts::BaseUrlInfoKey, Texts::BaseUrlInfoPrefix + *info.BaseUrl);
    defaults.SetString(Texts::DeviceInfoKey1, Texts::DeviceInfoPrefix1 + *info.DeviceText1);
    defaults.SetString(Texts::DeviceInfoKey2, Texts::DeviceInfoPrefix2 + *info.DeviceText2);
    defaults.SetString(Texts::VariantInfoKey, Texts::VariantInfoPrefix + *info.VariantText);
    defaults.SetString(Texts::VersionInfoKey, Texts::VersionInfoPrefix + *info.BundleVersion);
    defaults.Synchronize();
}

void AppSettings::LoadSettingsDefaults() {
    const auto specifiers = SettingsBundle::LoadSpecifiers();
    for (const auto& specifier : specifiers) {
        const auto key = specifier.find("Key");
        if (key == specifier.end() || !key->is_string()) {
            continue;
        }
        const bool isEnvironment = *key == Texts::EnvironmentSettingKey;
        const bool isSwitch = !isEnvironment && *key == Texts::SecondSwitchSettingKey;
        if (!isEnvironment && !isSwitch) {
            continue;
        }
        const auto value = specifier.find("DefaultValue");
        if (value == specifier.end() || !value->is_number()) {
            throw Platform::Error("the default of " + key->get<std::string>() + " is not a number",
                                  "InvalidCastException");
        }
        (isEnvironment ? Environment : SecondSwitch) = value->get<std::int32_t>();
    }
    auto& defaults = Platform::UserDefaults::Standard();
    defaults.RegisterDefaults(
        {{Texts::EnvironmentSettingKey, Environment}, {Texts::SecondSwitchSettingKey, SecondSwitch}});
    defaults.Synchronize();
}

}  // namespace Tessrin::IOS
