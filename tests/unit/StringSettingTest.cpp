// The string setting's default from the Settings bundle and its stored value.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/StringSetting.h"
#include "shell/AppDelegate.h"
#include "tests/unit/SettingsResources.h"

namespace {

using namespace Tessrin::IOS;
using namespace TestSupport;
using Platform::Sim::SimOptions;
using Platform::Sim::SimWorld;

const std::string& Key() {
    return Texts::StringSettingKey;
}

// The items become the content of the PreferenceSpecifiers array. An expected nullopt means that
// no default is found, which differs from an empty text.
struct DefaultCase {
    const char* name;
    std::string items;
    std::optional<std::string> expected;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its name.
std::ostream& operator<<(std::ostream& out, const DefaultCase& c) {
    return out << c.name;
}

class StringSettingDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(StringSettingDefaultTest, ReadsAndRegistersTheDefault) {
    const auto& c = GetParam();
    // Declared before the world, so the folder is deleted only after the world that reads it is
    // gone.
    ResourcesFolder resources(Specifiers(c.items));
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});

    StringSetting::LoadDefault();

    EXPECT_EQ(StringSetting::Value, c.expected);
    // The default is only registered; nothing may be written to the stored values.
    EXPECT_FALSE(world.Defaults().HasPersistentValue(Key()));
    // Overwriting the static value first proves that Load fetches it again. In the case that
    // expects null, Load has to clear "changed".
    StringSetting::Value = "changed";
    StringSetting::Load();
    EXPECT_EQ(StringSetting::Value, c.expected) << "the registered default reads back";
}

// Among duplicates the last entry counts: "first" followed by "second" gives "second". An entry
// without a Key is passed over and does not stop the search, so "kept" is still found.
INSTANTIATE_TEST_SUITE_P(
    Specifiers, StringSettingDefaultTest,
    ::testing::Values(
        DefaultCase{"Found", Specifier(Text("other"), Text("x")) + Specifier(Text(Key()), Text("north")),
                    "north"},
        DefaultCase{"LaterDuplicateWins",
                    Specifier(Text(Key()), Text("first")) + Specifier(Text(Key()), Text("second")), "second"},
        DefaultCase{"EmptyDefault", Specifier(Text(Key()), Text("")), ""},
        DefaultCase{
            "KeyMissingIsSkipped",
            "<dict><key>DefaultValue</key>" + Text("x") + "</dict>" + Specifier(Text(Key()), Text("kept")),
            "kept"},
        DefaultCase{"NotListedStaysNull", Specifier(Text("other"), Text("x")), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    std::string rootBody;
    bool withRoot;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) {
    return out << c.name;
}

class StringSettingFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StringSettingFailureTest, RaisesToTheCaller) {
    const auto& c = GetParam();
    ResourcesFolder resources(c.rootBody, c.withRoot);
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});
    EXPECT_THROW(StringSetting::LoadDefault(), Platform::Error);
    // A failed load must leave no default registered for the key.
    EXPECT_FALSE(world.Defaults().RegisteredValue(Key()).has_value());
}

// The cases fail at different depths: no root list, a list without the array, a number as Key, and
// a matching Key without a DefaultValue. A missing DefaultValue throws, whereas the missing Key in
// the cases above is skipped.
INSTANTIATE_TEST_SUITE_P(
    Errors, StringSettingFailureTest,
    ::testing::Values(FailureCase{"NoRootList", "", false}, FailureCase{"NoSpecifierArray", "<dict/>", true},
                      FailureCase{"KeyNotAText", Specifiers(Specifier(Integer(1), Text("x"))), true},
                      FailureCase{"DefaultMissing",
                                  Specifiers("<dict><key>Key</key>" + Text(Key()) + "</dict>"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringSettingTest, StoredValueWinsOverTheDefault) {
    ResourcesFolder resources(Specifiers(Specifier(Text(Key()), Text("default"))));
    SimWorld world(SimOptions{.resourcesFolder = resources.Path()});
    StringSetting::LoadDefault();
    // Stores a value on top of the registered "default". The static value changes only when the
    // delegate loads the setting again.
    world.Defaults().SetString(Key(), "chosen in the Settings app");
    AppDelegate::LoadStringSetting();
    EXPECT_EQ(StringSetting::Value, "chosen in the Settings app");
}

TEST(StringSettingTest, LoadWithoutAnyValueGivesNull) {
    SimWorld world;
    // The value is static and outlives each world, so a leftover is planted here to show that Load
    // replaces it with null.
    StringSetting::Value = "stale";
    StringSetting::Load();
    EXPECT_FALSE(StringSetting::Value.has_value());
}

}  // namespace
