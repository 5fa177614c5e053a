// Secrets come from overrides, the environment or the settings file, in that order.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "services/AppSecrets.h"

#include "platform/core/Console.h"
#include "tests/support/OwnProcess.h"

namespace {

using Tessrin::IOS::AppSecrets;

TEST(AppSecretsTest, EnvironmentNames) {
    // A capital letter or a digit inside the name starts a new word, so Environment2 becomes
    // ENVIRONMENT_2.
    const struct {
        std::string name;
        std::string expected;
    } cases[] = {
        {"DecryptionPassword", "TESSRIN_DECRYPTION_PASSWORD"},
        {"ProximityKeyEnvironment2", "TESSRIN_PROXIMITY_KEY_ENVIRONMENT_2"},
        {"ProximityKeyShared", "TESSRIN_PROXIMITY_KEY_SHARED"},
        {"TokenRequestBody", "TESSRIN_TOKEN_REQUEST_BODY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppSecrets::EnvironmentName(c.name), c.expected) << c.name;
    }
}

// Overrides stay and each problem is reported once per process: each test starts in a process of its
// own.
class AppSecretsSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSRIN_IN_OWN_PROCESS();
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/tessrin-secrets-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // Only the path is set here. Until a test calls WriteFile, the settings file does not
        // exist.
        file_ = folder_ + "/settings.json";
        ::setenv("TESSRIN_SETTINGS", file_.c_str(), 1);
        ::unsetenv("TESSRIN_DECRYPTION_PASSWORD");
    }
    void TearDown() override {
        ::unsetenv("TESSRIN_SETTINGS");
        ::unsetenv("TESSRIN_DECRYPTION_PASSWORD");
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next lookup. Each call replaces the earlier content.
    void WriteFile(const std::string& text) { std::ofstream(file_) << text; }

    std::string folder_;
    std::string file_;
};

TEST_F(AppSecretsSourcesTest, MissingEverywhereIsEmpty) {
    // Find tells a missing secret apart by nullopt, while Get turns it into an empty text.
    EXPECT_FALSE(AppSecrets::Find(AppSecrets::kDecryptionPassword).has_value());
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "");
}

// The lower sources stay in place as each higher one is added, so each new result shows which
// source wins. It also shows that a value found earlier does not stick: the environment is asked
// again after the file has answered.
TEST_F(AppSecretsSourcesTest, FileThenEnvironmentThenOverride) {
    WriteFile(R"({"DecryptionPassword": "from file", "ProximityKeyShared": 12})");
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "from file");
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kProximityKeyShared), "") << "a value that is not text is ignored";

    ::setenv("TESSRIN_DECRYPTION_PASSWORD", "from environment", 1);
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "from environment");

    AppSecrets::Override(AppSecrets::kDecryptionPassword, "override");
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "override");
}

TEST_F(AppSecretsSourcesTest, UnreadableFileIsIgnored) {
    WriteFile("{ not json");
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "");
}

// Secrets missing in silence, or readable by anyone, should never go unnoticed.
TEST_F(AppSecretsSourcesTest, ProblemsWithTheFileAreReportedOnceNamingIt) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&](const std::string& line) { console.push_back(line); });
    // Puts the file into a given state and returns the lines printed for it. Two different secrets
    // are looked up, so a single line proves that a problem is reported once and not once per
    // lookup. The result is a copy, so it survives the next clear.
    const auto reportFor = [&](const std::function<void()>& prepare) {
        console.clear();
        prepare();
        AppSecrets::Get(AppSecrets::kDecryptionPassword);
        AppSecrets::Get(AppSecrets::kProximityKeyShared);
        return console;
    };

    // Mode 600, so that the permission warning does not add a second line to the cases about other
    // problems.
    const auto ownerOnly = [&] {
        std::filesystem::permissions(
            file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    };
    auto lines = reportFor([&] {
        // The file must exist before its permissions can be set.
        WriteFile("{ not json");
        ownerOnly();
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file_), std::string::npos) << lines[0];

    // Mode 644 is a different problem from the broken JSON, so it gets a line of its own although
    // this path was already reported.
    lines = reportFor([&] {
        WriteFile(R"({"DecryptionPassword": "pw"})");
        std::filesystem::permissions(
            file_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                       std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("chmod 600 " + file_), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("pw\""), std::string::npos) << "no secret in the message";
    // The warning does not block the file: its secret is still used.
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "pw");

    // The same content with tightened permissions leaves nothing to report.
    lines = reportFor(ownerOnly);
    EXPECT_TRUE(lines.empty());

    // A directory under the file's name exists but cannot be read as settings, which must be
    // reported too.
    lines = reportFor([&] {
        std::filesystem::remove(file_);
        std::filesystem::create_directory(file_);
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(file_), std::string::npos) << lines[0];
    // The sink holds a reference to the local vector, so it is taken out before the vector goes
    // away.
    Platform::Console::SetSink({});
}

// A settings file the user named should be there; the default one may be absent without a word.
TEST_F(AppSecretsSourcesTest, ANamedSettingsFileThatDoesNotExistIsReportedAtTheStartCheck) {
    std::vector<std::string> console;
    Platform::Console::SetSink([&](const std::string& line) { console.push_back(line); });
    AppSecrets::CheckSettingsFile();
    // SetUp names the file in TESSRIN_SETTINGS without creating it, which is the state being
    // checked.
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find(file_), std::string::npos) << console[0];
    EXPECT_NE(console[0].find("does not exist"), std::string::npos) << console[0];

    // Without TESSRIN_SETTINGS the path is built from XDG_CONFIG_HOME. That file is missing as
    // well, but nobody named it, so the check stays silent.
    console.clear();
    ::unsetenv("TESSRIN_SETTINGS");
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    AppSecrets::CheckSettingsFile();
    EXPECT_EQ(AppSecrets::SettingsFilePath(), folder_ + "/tessrin/settings.json");
    EXPECT_TRUE(console.empty()) << console[0];
    ::unsetenv("XDG_CONFIG_HOME");
    Platform::Console::SetSink({});
}

}  // namespace
