// Secrets come from overrides, the environment or the settings file, in that order.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "services/AppSecrets.h"

namespace {

using Tessrin::IOS::AppSecrets;

TEST(AppSecretsTest, EnvironmentNames) {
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

class AppSecretsSourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessrin-secrets-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        file_ = folder_ + "/settings.json";
        ::setenv("TESSRIN_SETTINGS", file_.c_str(), 1);
        ::unsetenv("TESSRIN_DECRYPTION_PASSWORD");
    }
    void TearDown() override {
        ::unsetenv("TESSRIN_SETTINGS");
        ::unsetenv("TESSRIN_DECRYPTION_PASSWORD");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    void WriteFile(const std::string& text) { std::ofstream(file_) << text; }

    std::string folder_;
    std::string file_;
};

TEST_F(AppSecretsSourcesTest, MissingEverywhereIsEmpty) {
    EXPECT_FALSE(AppSecrets::Find(AppSecrets::kDecryptionPassword).has_value());
    EXPECT_EQ(AppSecrets::Get(AppSecrets::kDecryptionPassword), "");
}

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

}  // namespace
