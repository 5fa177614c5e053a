#include "notifications/PushRegistrationManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/Console.h"

#include "platform/foundation/TextUtil.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/AppSecrets.h"
#include "services/AppSettings.h"
#include "services/CryptoHelper.h"
#include "tests/support/CryptoVectors.h"
#include "tests/support/OwnProcess.h"

namespace Tessrin::IOS {
namespace {

// The manager, the secrets' overrides and the decryption password read once live as long as the process:
// each test starts in a process of its own.
class PushRegistrationManagerTest : public ::testing::Test {
protected:
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
};

TEST_F(PushRegistrationManagerTest, RegistrationBaseUrlFollowsTheEnvironment) {
    const struct {
        std::int32_t environment;
        std::string expected;
    } cases[] = {{0, Texts::RegistrationBaseUrl0},
                 {1, Texts::RegistrationBaseUrl1},
                 {2, Texts::RegistrationBaseUrl2},
                 {3, ""},
                 {-1, ""}};
    for (const auto& c : cases) {
        AppSettings::Environment = c.environment;
        EXPECT_EQ(PushRegistrationManager::GetRegistrationBaseUrl(), c.expected) << c.environment;
    }
}

TEST_F(PushRegistrationManagerTest, UserPairIsLowerCasedAndAbsentWithoutAUserValue) {
    Platform::Sim::SimWorld world;
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().First, std::nullopt);
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().Second, std::nullopt);

    world.Defaults().SetString(Texts::UserPairKey2, "Kept");
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().Second, std::nullopt) << "no user value, no pair";

    world.Defaults().SetString(Texts::UserPairKey1, "MiXed@Example.ORG");
    const auto pair = PushRegistrationManager::LoadUserPair();
    EXPECT_EQ(pair.First, "mixed@example.org");
    EXPECT_EQ(pair.Second, "Kept");
}

// The back end knows the user by the value the phone sends: every letter lowered, not ASCII ones only.
TEST_F(PushRegistrationManagerTest, UserValueIsLoweredAsUnicodeText) {
    Platform::Sim::SimWorld world;
    const struct {
        std::string stored;
        std::string sent;
    } cases[] = {
        {"ÖZTÜRK", "öztürk"},
        {"Élodie.MÜLLER@Example.ORG", "élodie.müller@example.org"},
        {"ΗΛΙΑΣ", "ηλιας"},
        {"ПЕТРОВ", "петров"},
        {"\xC3\x96Z\xFF", "\xC3\x96z\xFF"},  // not UTF-8: read, nothing lost
    };
    for (const auto& c : cases) {
        world.Defaults().SetString(Texts::UserPairKey1, c.stored);
        EXPECT_EQ(PushRegistrationManager::LoadUserPair().First, c.sent) << c.stored;
    }
}

// The user pair is a secret: on disk only in the encrypted form of the page values.
class UserPairStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSRIN_IN_OWN_PROCESS();
        AppSecrets::Override(AppSecrets::kDecryptionPassword, kPassword);
        AppSettings::Environment = 9;  // no back end: the registration ends at once
    }
    void Save(const std::optional<std::string>& first, const std::optional<std::string>& second) {
        PushRegistrationManager::Instance().SaveUserPairAndRegister(RegistrationPair{first, second});
        world.RunUntilIdle();
    }
    std::string FileText() {
        std::ifstream in(world.Defaults().FilePath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static constexpr const char* kPassword = "correct-horse";
    Platform::Sim::SimWorld world;
};

TEST_F(UserPairStorageTest, IsStoredEncryptedAndReadsBackAfterARestart) {
    Save("Anna.Meier@Example.ORG", "Wohnort: Zürich");
    world.ReloadDefaults();
    EXPECT_EQ(FileText().find("Meier"), std::string::npos) << FileText();
    EXPECT_EQ(FileText().find("Wohnort"), std::string::npos) << FileText();
    const auto stored = world.Defaults().StringForKey(Texts::UserPairKey1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(CryptoHelper::Decrypt(*stored, kPassword), "Anna.Meier@Example.ORG");
    const auto pair = PushRegistrationManager::LoadUserPair();
    EXPECT_EQ(pair.First, "anna.meier@example.org");
    EXPECT_EQ(pair.Second, "Wohnort: Zürich");
}

// Stored by the openssl command line (tests/data/crypto/make-vectors.sh): the format values already
// on devices are in.
TEST_F(UserPairStorageTest, ReadsAPairEncryptedByAnIndependentTool) {
    for (const auto& row : TestSupport::ReadCryptoVectors("user-pair.tsv")) {
        ASSERT_EQ(row.size(), 5u);
        ASSERT_EQ(row[0], kPassword);
        world.Defaults().SetString(Texts::UserPairKey1, row[1]);
        world.Defaults().SetString(Texts::UserPairKey2, row[2]);
        const auto pair = PushRegistrationManager::LoadUserPair();
        EXPECT_EQ(pair.First, Platform::TextUtil::ToLowerAscii(row[3]));
        EXPECT_EQ(pair.Second, row[4]);
    }
}

// Earlier versions wrote the pair in clear: it still reads, and the next save encrypts it.
TEST_F(UserPairStorageTest, AClearPairFromAnEarlierVersionReadsAndIsEncryptedOnTheNextSave) {
    world.Defaults().SetString(Texts::UserPairKey1, "Old.User@Example.ORG");
    world.Defaults().SetString(Texts::UserPairKey2, "old second");
    world.Defaults().Synchronize();
    world.ReloadDefaults();
    const auto pair = PushRegistrationManager::LoadUserPair();
    EXPECT_EQ(pair.First, "old.user@example.org");
    EXPECT_EQ(pair.Second, "old second");

    Save("Old.User@Example.ORG", "old second");
    world.ReloadDefaults();
    EXPECT_EQ(FileText().find("Old.User"), std::string::npos) << FileText();
    EXPECT_EQ(FileText().find("old second"), std::string::npos) << FileText();
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().Second, "old second");
}

// An absent value removes its entry; an empty text in its place would read as a value.
TEST_F(UserPairStorageTest, AnAbsentSecondValueRemovesItsEntry) {
    Save("first", "second");
    ASSERT_TRUE(world.Defaults().HasPersistentValue(Texts::UserPairKey2));
    Save("first", std::nullopt);
    world.ReloadDefaults();
    EXPECT_FALSE(world.Defaults().HasPersistentValue(Texts::UserPairKey2));
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().Second, std::nullopt);
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().First, "first");
}

// An empty text is a value: it replaces the one before, it is not skipped.
TEST_F(UserPairStorageTest, AnEmptySecondValueReplacesTheOneBefore) {
    Save("first", "second");
    Save("first", "");
    world.ReloadDefaults();
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().Second, "");
    EXPECT_EQ(PushRegistrationManager::LoadUserPair().First, "first");
}

// A clear value of an earlier version may hold a ";" and still not be in the encrypted form.
TEST_F(UserPairStorageTest, AClearValueWithASeparatorStillReadsAsItIs) {
    for (const std::string clear : {"user;name", "a;b;c", ";", "AAAA;AAAA"}) {
        world.Defaults().SetString(Texts::UserPairKey1, clear);
        EXPECT_EQ(PushRegistrationManager::LoadUserPair().First, Platform::TextUtil::ToLowerAscii(clear));
    }
}

// The password changed (a new settings file): the pair stored under the old one, by the openssl
// command line, does not decrypt. Its encrypted text is no identity: the value is absent, said once.
class ChangedPasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        TESSRIN_IN_OWN_PROCESS();
        AppSecrets::Override(AppSecrets::kDecryptionPassword, "a new password");
        AppSettings::Environment = 9;  // no back end: the registration ends at once
        Platform::Console::SetSink([this](const std::string& line) { console.push_back(line); });
        const auto rows = TestSupport::ReadCryptoVectors("user-pair.tsv");
        ASSERT_FALSE(rows.empty());
        stored = rows.front();
        ASSERT_EQ(stored.size(), 5u);
        ASSERT_NE(stored[0], "a new password");
    }
    void TearDown() override { Platform::Console::SetSink({}); }
    int LinesNaming(const std::string& key) const {
        return static_cast<int>(std::count_if(console.begin(), console.end(), [&](const std::string& line) {
            return line.find(key) != std::string::npos && line.find("does not decrypt") != std::string::npos;
        }));
    }

    Platform::Sim::SimWorld world;
    std::vector<std::string> console;
    std::vector<std::string> stored;  // password, stored first, stored second, first, second
};

TEST_F(ChangedPasswordTest, AUserValueThatDoesNotDecryptIsAbsentAndSaidOnce) {
    world.Defaults().SetString(Texts::UserPairKey1, stored[1]);
    world.Defaults().SetString(Texts::UserPairKey2, stored[2]);
    for (int i = 0; i < 3; ++i) {
        const auto pair = PushRegistrationManager::LoadUserPair();
        EXPECT_EQ(pair.First, std::nullopt);
        EXPECT_EQ(pair.Second, std::nullopt);
    }
    EXPECT_EQ(LinesNaming(Texts::UserPairKey1), 1);
    for (const auto& line : console) {
        EXPECT_EQ(line.find(stored[1]), std::string::npos) << "the stored text is repeated: " << line;
    }
}

TEST_F(ChangedPasswordTest, ASecondValueThatDoesNotDecryptIsAbsentBesideAGoodUserValue) {
    PushRegistrationManager::Instance().SaveUserPairAndRegister(RegistrationPair{"Now@Example.ORG", "now"});
    world.Defaults().SetString(Texts::UserPairKey2, stored[2]);
    world.RunUntilIdle();
    const auto pair = PushRegistrationManager::LoadUserPair();
    EXPECT_EQ(pair.First, "now@example.org");
    EXPECT_EQ(pair.Second, std::nullopt);
    EXPECT_EQ(LinesNaming(Texts::UserPairKey2), 1);
    EXPECT_EQ(LinesNaming(Texts::UserPairKey1), 0);
}

TEST_F(PushRegistrationManagerTest, PairsPersistAcrossARestart) {
    Platform::Sim::SimWorld world;
    PushRegistrationManager::SavePrimaryPair("one", "two");
    world.ReloadDefaults();
    const auto pair = PushRegistrationManager::LoadPrimaryPair();
    EXPECT_EQ(pair.First, "one");
    EXPECT_EQ(pair.Second, "two");
}

// The registration's worker reports back through the main loop, never from its own thread.
TEST_F(PushRegistrationManagerTest, RegistrationReturnsAtOnceAndReportsThroughTheMainLoop) {
    Platform::Sim::SimWorld world;
    AppSettings::Environment = 9;  // no back end: the token request fails at once
    world.HoldWorkers(true);
    auto& manager = PushRegistrationManager::Instance();

    manager.SaveUserPairAndRegister(std::nullopt);
    EXPECT_EQ(world.PendingWorkers(), 1u);
    EXPECT_EQ(manager.RegistrationsFinished(), 0);

    ASSERT_TRUE(world.RunOneWorker());
    EXPECT_EQ(manager.RegistrationsFinished(), 0) << "counted on the worker instead of the main loop";
    world.HoldWorkers(false);
    world.RunUntilIdle();
    EXPECT_EQ(manager.RegistrationsFinished(), 1);
}

TEST_F(PushRegistrationManagerTest, DeviceIdentifierIsTheVendorIdentifierOrEmpty) {
    Platform::Sim::SimWorld world;
    EXPECT_EQ(PushRegistrationManager::GetDeviceIdentifier(), "");
}

}  // namespace
}  // namespace Tessrin::IOS
