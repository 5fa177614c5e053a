// The Settings bundle's defaults of the environment and the second switch, and the forced launch values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/AppSettings.h"
#include "tests/unit/SettingsResources.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Sim::SimOptions;
using Platform::Sim::SimWorld;
using namespace TestSupport;

// One settings list and its outcome: items is the markup of the list's entries, and the two
// integers are expected both in the static fields and among the registered defaults.
struct LoadCase {
    const char* name;
    std::string items;
    int environment;
    int secondSwitch;
};

// Lets GoogleTest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const LoadCase& c) {
    return out << c.name;
}

class LoadSettingsDefaultsTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadSettingsDefaultsTest, ReadsAndRegistersTheTwoIntegers) {
    const auto& c = GetParam();
    // Declared before the world, so the folder is destroyed after it.
    ResourcesFolder resources(Specifiers(c.items));
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});
    // Start values that no entry in the cases supplies. Where 7 or 8 is expected, the list had
    // nothing usable for that setting and the load kept the current value.
    AppSettings::Environment = 7;
    AppSettings::SecondSwitch = 8;

    AppSettings::LoadSettingsDefaults();

    EXPECT_EQ(AppSettings::Environment, c.environment);
    EXPECT_EQ(AppSettings::SecondSwitch, c.secondSwitch);
    EXPECT_EQ(world.Defaults().RegisteredValue(Texts::EnvironmentSettingKey), nlohmann::json(c.environment));
    EXPECT_EQ(world.Defaults().RegisteredValue(Texts::SecondSwitchSettingKey),
              nlohmann::json(c.secondSwitch));
    // Registering only provides a fallback; the load must not store anything as if the user had
    // chosen it.
    EXPECT_FALSE(world.Defaults().HasPersistentValue(Texts::EnvironmentSettingKey));
    EXPECT_FALSE(world.Defaults().HasPersistentValue(Texts::SecondSwitchSettingKey));
}

const std::string& Env() {
    return Texts::EnvironmentSettingKey;
}
const std::string& Switch() {
    return Texts::SecondSwitchSettingKey;
}

// The last two numbers of a case are the environment, then the second switch. In
// LaterDuplicateWins the environment is given as 1 and then as 2, and ends as 2. In
// KeyMissingIsSkipped the entry holding 9 has no key, so the environment stays 7, yet the entry
// after it still sets the switch to 2. KeyNotATextIsSkipped ends with environment 0, which shows
// that zero counts as a found value.
INSTANTIATE_TEST_SUITE_P(
    Specifiers, LoadSettingsDefaultsTest,
    ::testing::Values(LoadCase{"BothKeys",
                               Specifier(Text(Env()), Integer(2)) + Specifier(Text(Switch()), Integer(1)), 2,
                               1},
                      LoadCase{"LaterDuplicateWins",
                               Specifier(Text(Env()), Integer(1)) + Specifier(Text(Switch()), Integer(1)) +
                                   Specifier(Text(Env()), Integer(2)),
                               2, 1},
                      LoadCase{"NoMatchRegistersCurrentValues", Specifier(Text("other"), Integer(5)), 7, 8},
                      LoadCase{"EmptyList", "", 7, 8},
                      LoadCase{"KeyMissingIsSkipped",
                               "<dict><key>DefaultValue</key>" + Integer(9) + "</dict>" +
                                   Specifier(Text(Switch()), Integer(2)),
                               7, 2},
                      LoadCase{"KeyNotATextIsSkipped",
                               Specifier(Integer(3), Integer(9)) + Specifier(Text(Env()), Integer(0)), 0, 8},
                      LoadCase{"OtherKeysMayHoldAnyDefault",
                               Specifier(Text("name"), Text("x")) + Specifier(Text(Env()), Integer(1)), 1,
                               8}),
    [](const auto& info) { return std::string(info.param.name); });

// A broken settings list and the type name of the error it must raise. With withRoot false the
// list itself is left out, so rootBody is empty there.
struct FailureCase {
    const char* name;
    std::string rootBody;
    bool withRoot;
    std::string typeName;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class LoadSettingsDefaultsFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoadSettingsDefaultsFailureTest, RaisesToTheCaller) {
    const auto& c = GetParam();
    ResourcesFolder resources(c.rootBody, c.withRoot);
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});
    // Caught by hand because the error's type name is compared, which EXPECT_THROW alone cannot
    // do.
    try {
        AppSettings::LoadSettingsDefaults();
        FAIL() << "no error";
    } catch (const Platform::Error& e) {
        EXPECT_EQ(e.TypeName(), c.typeName) << e.Message();
    }
    // A failed load must not leave the environment registered.
    EXPECT_FALSE(world.Defaults().RegisteredValue(Texts::EnvironmentSettingKey).has_value());
}

// The first two cases fail before any entry can be read, hence the null reference. The other two
// use a key the load looks for, so the bad default reaches the cast; a text default under another
// key is accepted, as OtherKeysMayHoldAnyDefault shows.
INSTANTIATE_TEST_SUITE_P(
    Errors, LoadSettingsDefaultsFailureTest,
    ::testing::Values(FailureCase{"NoRootList", "", false, "NullReferenceException"},
                      FailureCase{"NoSpecifierArray", "<dict><key>Title</key><string>x</string></dict>", true,
                                  "NullReferenceException"},
                      FailureCase{"DefaultMissing",
                                  Specifiers("<dict><key>Key</key>" + Text(Env()) + "</dict>"), true,
                                  "InvalidCastException"},
                      FailureCase{"DefaultNotANumber", Specifiers(Specifier(Text(Switch()), Text("two"))),
                                  true, "InvalidCastException"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppSettingsTest, BundledSettingsListIsReadable) {
    // No folder is given, so this reads the list that the world provides by default.
    SimWorld world;
    EXPECT_NO_THROW(AppSettings::LoadSettingsDefaults());
    EXPECT_TRUE(world.Defaults().RegisteredValue(Texts::EnvironmentSettingKey).has_value());
}

TEST(AppSettingsTest, ForceDefaultsSetsTheLaunchValuesAndStoresTheVersion) {
    ResourcesFolder resources(Specifiers(""));
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});
    // Both start values differ from the launch values 0 and 2, so the checks fail if either is
    // left untouched.
    AppSettings::Environment = 2;
    AppSettings::SecondSwitch = 1;
    AppSettings::ForceDefaults();
    EXPECT_EQ(AppSettings::Environment, 0);
    EXPECT_EQ(AppSettings::SecondSwitch, 2);
    // Reloading first makes the check read what was stored, not what is merely held in memory.
    world.ReloadDefaults();
    EXPECT_EQ(world.Defaults().StringForKey(Texts::AppVersionKey), "3.2.1");
}

TEST(AppSettingsTest, MissingBundleVersionIsAnError) {
    // The empty third argument leaves the bundle without a version. Both calls below need one, so
    // both must raise.
    ResourcesFolder resources(Specifiers(""), true, "");
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});
    EXPECT_THROW(AppSettings::ForceDefaults(), Platform::Error);
    EXPECT_THROW(AppSettings::WriteInfoStrings("portal", "http://127.0.0.1:18080/portal/"), Platform::Error);
}

}  // namespace
