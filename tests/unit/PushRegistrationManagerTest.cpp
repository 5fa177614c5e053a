#include "notifications/PushRegistrationManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/AppSettings.h"

namespace Tessrin::IOS {
namespace {

TEST(PushRegistrationManagerTest, RegistrationBaseUrlFollowsTheEnvironment) {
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

TEST(PushRegistrationManagerTest, UserPairIsLowerCasedAndAbsentWithoutAUserValue) {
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

TEST(PushRegistrationManagerTest, PairsPersistAcrossARestart) {
    Platform::Sim::SimWorld world;
    PushRegistrationManager::SavePrimaryPair("one", "two");
    world.ReloadDefaults();
    const auto pair = PushRegistrationManager::LoadPrimaryPair();
    EXPECT_EQ(pair.First, "one");
    EXPECT_EQ(pair.Second, "two");
}

// The registration's worker reports back through the main loop, never from its own thread.
TEST(PushRegistrationManagerTest, RegistrationReturnsAtOnceAndReportsThroughTheMainLoop) {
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

TEST(PushRegistrationManagerTest, DeviceIdentifierIsTheVendorIdentifierOrEmpty) {
    Platform::Sim::SimWorld world;
    EXPECT_EQ(PushRegistrationManager::GetDeviceIdentifier(), "");
}

}  // namespace
}  // namespace Tessrin::IOS
