// Configured texts: overrides for a deployment and the coherence of the shipped set.
#include <gtest/gtest.h>

#include "platform/core/Error.h"
#include "resources/Texts.h"

namespace {

using Tessrin::IOS::Texts;

TEST(TextsTest, OverrideReplacesKnownNames) {
    Texts::ApplyOverrides({{"BaseUrlEnvironment0", "http://127.0.0.1:9/portal/"}});
    EXPECT_EQ(Texts::BaseUrlEnvironment0, "http://127.0.0.1:9/portal/");
}

TEST(TextsTest, OverrideRejectsUnknownNamesAndNonTexts) {
    EXPECT_THROW(Texts::ApplyOverrides({{"NoSuchText", "x"}}), Platform::Error);
    EXPECT_THROW(Texts::ApplyOverrides({{"LastPageKey", 5}}), Platform::Error);
    EXPECT_THROW(Texts::ApplyOverrides(nlohmann::json::array()), Platform::Error);
}

TEST(TextsTest, UserDefaultsKeysAreDistinct) {
    const std::string* keys[] = {&Texts::LastPageKey,           &Texts::UserAgentDefaultsKey,
                                 &Texts::AppVersionKey,         &Texts::BaseUrlInfoKey,
                                 &Texts::DeviceInfoKey1,        &Texts::DeviceInfoKey2,
                                 &Texts::VariantInfoKey,        &Texts::VersionInfoKey,
                                 &Texts::EnvironmentSettingKey, &Texts::SecondSwitchSettingKey,
                                 &Texts::StringSettingKey};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_FALSE(keys[i]->empty());
        for (std::size_t j = i + 1; j < std::size(keys); ++j) {
            EXPECT_NE(*keys[i], *keys[j]) << "keys " << i << " and " << j << " collide";
        }
    }
}

}  // namespace
