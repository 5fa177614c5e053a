#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Color.h"

namespace Tessrin::IOS {

class AppSettings {
public:
    AppSettings() = default;

    static std::int32_t Environment;
    static std::int32_t SecondSwitch;
    static const Platform::Color GrayColor;
    static const Platform::Color RedColor;

    // Environment 0, second switch 2, and the bundle version stored.
    static void ForceDefaults();
    static void WriteInfoStrings(const std::string& variantText, const std::string& baseUrl);
    // The Settings bundle's defaults of the two integers, registered in the registration domain.
    static void LoadSettingsDefaults();

    // The bundle version text; throws Platform::Error when the information dictionary lacks it.
    static std::string BundleVersion();
};

}  // namespace Tessrin::IOS
