// Device registrations and pairs from the push-registration manager to the local portal's back end.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <thread>

#include "notifications/PushRegistrationManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/PushService.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "services/AppSecrets.h"
#include "services/AppSettings.h"
#include "tests/support/CryptoVectors.h"
#include "tests/support/OwnProcess.h"
#include "tools/local-portal/LocalPortal.h"

namespace Tessrin::IOS {
namespace {

using Tools::LocalPortal;

// Registrations travel the whole way here: the manager posts them over HTTP to a real local portal
// on its own thread, and the tests read back what the portal recorded. Each test prepares the
// simulated world, calls the manager, lets the world run until idle and only then asks for the
// recorded list. Asking earlier could miss a request that a worker has yet to send.
class PushRegistrationTest : public ::testing::Test {
protected:
    // Bind comes first because the client and the base URL both need the port it settles on. The
    // thread may not be serving yet when the client exists, so the loop polls until a request
    // succeeds, at most 400 times with 5 ms pauses, about two seconds of waiting. Environment 0
    // goes with RegistrationBaseUrl0, which is what steers the manager to this portal.
    PushRegistrationTest() : portal(Tools::PortalTexts::FromBuild(), Texts::BaseUrlEnvironment0, 0, 20) {
        EXPECT_TRUE(portal.Bind());
        thread = std::thread([this] { portal.Run(); });
        client = std::make_unique<httplib::Client>(LocalPortal::kHost, portal.Port());
        for (int i = 0; i < 400 && !client->Get(LocalPortal::kRecordedPath); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        AppSecrets::Override(AppSecrets::kTokenRequestBody, "grant=local");
        AppSettings::Environment = 0;
        Texts::RegistrationBaseUrl0 = portal.BaseUrl();
    }
    // The registration manager and the secrets' overrides live as long as the process: each test runs in
    // a process of its own, as under ctest.
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
    // Stop has to precede join, since Run holds the thread until then, and destroying a thread
    // that is still joinable would terminate the process.
    ~PushRegistrationTest() override {
        portal.Stop();
        thread.join();
    }

    // Uses at() so that a reply lacking the list throws instead of passing for an empty one.
    nlohmann::json Received(const char* list) {
        return nlohmann::json::parse(client->Get(LocalPortal::kRegistrationsPath)->body).at(list);
    }

    Platform::Sim::SimWorld world;
    LocalPortal portal;
    std::thread thread;
    // A pointer because the port is known only after Bind, in the constructor's body.
    std::unique_ptr<httplib::Client> client;
};

TEST_F(PushRegistrationTest, RegistrationCarriesTheLowerCasedUserValueTheClientTagAndTheChannelId) {
    world.Defaults().SetString(Texts::UserPairKey1, "Anna.Smith@Example.COM");
    world.Push().SetChannelId("channel-42");
    world.App().SetRegisteredForRemoteNotifications(true);

    PushRegistrationManager::Instance().RegisterDevice();
    world.RunUntilIdle();

    const auto registrations = Received("registrations");
    ASSERT_EQ(registrations.size(), 1u);
    // Compares the whole object, so an additional field fails the test as much as a wrong value;
    // key order does not matter.
    EXPECT_EQ(registrations[0], (nlohmann::json{{"channelId", "channel-42"},
                                                {"userValue", "anna.smith@example.com"},
                                                {"enabled", true},
                                                {"clientTag", Texts::ClientTagText}}));
}

TEST_F(PushRegistrationTest, WithoutAChannelIdTheFlagClearsAndARegistrationStillGoesOut) {
    auto& manager = PushRegistrationManager::Instance();
    // Set beforehand so that the false seen afterwards must come from RegisterDevice.
    manager.Registered = true;

    manager.RegisterDevice();
    world.RunUntilIdle();

    EXPECT_FALSE(manager.Registered);
    const auto registrations = Received("registrations");
    ASSERT_EQ(registrations.size(), 1u);
    // The key has to be present with a null value; at() would throw if it were left out.
    EXPECT_TRUE(registrations[0].at("channelId").is_null());
    EXPECT_EQ(registrations[0].at("userValue"), Texts::DefaultRegistrationValue) << "no user value stored";
    EXPECT_EQ(registrations[0].at("enabled"), false);
}

// The password changed since the user value was stored (by the openssl command line, under another
// password): the registration carries no user value, never the stored text as the user's identity.
TEST_F(PushRegistrationTest, AUserValueThatNoLongerDecryptsIsNotSent) {
    AppSecrets::Override(AppSecrets::kDecryptionPassword, "a new password");
    const auto rows = TestSupport::ReadCryptoVectors("user-pair.tsv");
    ASSERT_FALSE(rows.empty());
    // Guards the premise: were the two passwords equal, the stored text would decrypt and the test
    // would prove nothing.
    ASSERT_NE(rows.front()[0], "a new password");
    world.Defaults().SetString(Texts::UserPairKey1, rows.front()[1]);

    PushRegistrationManager::Instance().RegisterDevice();
    world.RunUntilIdle();

    const auto registrations = Received("registrations");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].at("userValue"), Texts::DefaultRegistrationValue);
}

TEST_F(PushRegistrationTest, PairWithAnEmptySecondTextGoesOutWithTheDefault) {
    PushRegistrationManager::SendPairOnBackground("first-text", "");
    world.RunUntilIdle();
    // The explicit array expects a list of exactly one object, so a pair sent twice would fail.
    EXPECT_EQ(
        Received("pairs"),
        (nlohmann::json::array({{{"first", "first-text"}, {"second", Texts::DefaultRegistrationValue}}})));
}

TEST_F(PushRegistrationTest, OverlappingRegistrationsEachReachTheBackEnd) {
    // Holding the workers keeps the first registration from finishing before the second is asked
    // for, which makes the overlap certain.
    world.HoldWorkers(true);
    auto& manager = PushRegistrationManager::Instance();
    manager.SaveUserPairAndRegister(RegistrationPair{"First", "second"});
    // Brings no pair of its own, yet its registration carries "first", the lower-cased user value
    // saved by the call before.
    manager.SaveUserPairAndRegister(std::nullopt);
    EXPECT_EQ(world.PendingWorkers(), 2u) << "one worker per registration";
    world.HoldWorkers(false);
    world.RunUntilIdle();
    const auto registrations = Received("registrations");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].at("userValue"), "first");
    EXPECT_EQ(registrations[1].at("userValue"), "first");
}

}  // namespace
}  // namespace Tessrin::IOS
