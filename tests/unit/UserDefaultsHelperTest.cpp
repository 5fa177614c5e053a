// The application's string values in the standard user defaults.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Console.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "services/AppSecrets.h"
#include "services/UserDefaultsHelper.h"
#include "tests/support/OwnProcess.h"

namespace {

using Platform::Sim::SimWorld;
using Tessrin::IOS::UserDefaultsHelper;

// The decryption password is read once per process, and secrets' overrides stay: each test starts in a
// process of its own.
class UserDefaultsHelperTest : public ::testing::Test {
protected:
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
};

TEST_F(UserDefaultsHelperTest, AbsentKeyGivesEmptyText) {
    SimWorld world;
    EXPECT_EQ(UserDefaultsHelper::GetString("never written"), "");
}

TEST_F(UserDefaultsHelperTest, ValuesRoundTripAndSurviveARestart) {
    SimWorld world;
    const struct {
        std::string key;
        std::string value;
    } cases[] = {
        {"empty", ""},
        {"page", "http://127.0.0.1:18080/portal/home?x=1&y=\"2\""},
        {"unicode",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE2\x80\xA8 line"},
        {"lines", "a\nb\\c"},
    };
    for (const auto& c : cases) {
        UserDefaultsHelper::SaveString(c.value, c.key);  // value first, key second
        EXPECT_EQ(UserDefaultsHelper::GetString(c.key), c.value) << c.key;
    }
    // No explicit synchronise: saving writes through at once.
    world.ReloadDefaults();
    for (const auto& c : cases) {
        EXPECT_EQ(UserDefaultsHelper::GetString(c.key), c.value) << c.key << " after restart";
        EXPECT_TRUE(world.Defaults().HasPersistentValue(c.key)) << c.key;
    }
}

TEST_F(UserDefaultsHelperTest, OverwriteKeepsTheLastValue) {
    SimWorld world;
    UserDefaultsHelper::SaveString("first", "k");
    UserDefaultsHelper::SaveString("", "k");
    world.ReloadDefaults();
    EXPECT_EQ(UserDefaultsHelper::GetString("k"), "");
    EXPECT_TRUE(world.Defaults().HasPersistentValue("k"));
}

TEST_F(UserDefaultsHelperTest, SaveLeavesNoTemporaryFile) {
    SimWorld world;
    UserDefaultsHelper::SaveString("v", "k");
    const auto folder = std::filesystem::path(world.Defaults().FilePath()).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename(), "preferences.json");
    }
}

TEST_F(UserDefaultsHelperTest, RegisteredDefaultIsReadToo) {
    SimWorld world;
    world.Defaults().RegisterDefaults({{"agent", "Engine/1"}});
    EXPECT_EQ(UserDefaultsHelper::GetString("agent"), "Engine/1");
}

TEST_F(UserDefaultsHelperTest, DecryptionPasswordComesFromTheSecrets) {
    Tessrin::IOS::AppSecrets::Override(Tessrin::IOS::AppSecrets::kDecryptionPassword, "from settings");
    EXPECT_EQ(UserDefaultsHelper::DecryptionPassword(), "from settings");
    // Set once, on first use.
    Tessrin::IOS::AppSecrets::Override(Tessrin::IOS::AppSecrets::kDecryptionPassword, "changed later");
    EXPECT_EQ(UserDefaultsHelper::DecryptionPassword(), "from settings");
}

// With no password the stored "encrypted" values are protected by nothing: the start says so, without
// a word when there is one. (The password is read once per process, so each case is its own test.)
std::vector<std::string> StartCheckLines() {
    std::vector<std::string> console;
    Platform::Console::SetSink([&](const std::string& line) { console.push_back(line); });
    UserDefaultsHelper::CheckDecryptionPassword();
    Platform::Console::SetSink({});
    return console;
}

TEST_F(UserDefaultsHelperTest, NoDecryptionPasswordAnywhereIsSaidAtTheStartCheck) {
    char pattern[] = "/tmp/tessrin-no-settings-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::unsetenv("TESSRIN_DECRYPTION_PASSWORD");
    ::unsetenv("TESSRIN_SETTINGS");
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);

    const auto lines = StartCheckLines();

    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no DecryptionPassword is configured"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("protects nothing"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(folder + "/tessrin/settings.json"), std::string::npos) << lines[0];
    ::unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(folder);
}

TEST_F(UserDefaultsHelperTest, AConfiguredDecryptionPasswordIsNotMentionedAtTheStartCheck) {
    Tessrin::IOS::AppSecrets::Override(Tessrin::IOS::AppSecrets::kDecryptionPassword, "configured");
    EXPECT_TRUE(StartCheckLines().empty());
}

TEST_F(UserDefaultsHelperTest, AnEmptyDecryptionPasswordIsSaidAtTheStartCheckToo) {
    Tessrin::IOS::AppSecrets::Override(Tessrin::IOS::AppSecrets::kDecryptionPassword, "");
    const auto lines = StartCheckLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("protects nothing"), std::string::npos) << lines[0];
}

}  // namespace
