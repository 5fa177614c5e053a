/*
 * Drives location updates and place events through a simulated world and checks what comes out as
 * console lines, recorded service calls and manager state. Simulated deliveries are queued, so a
 * test must run the loop until idle before it looks for their effects. The fixture captures the
 * console for each test. Two tests swap in a backend without location or proximity services to see
 * how construction fails, and the last ones cover the delegate that starts the proximity service
 * once authorization is granted.
 */
#include "notifications/LocationPlaceManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "notifications/GimbalManager.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Console.h"
#include "platform/sim/SimMainLoop.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Device.h"
#include "resources/Texts.h"
#include "shell/Program.h"

namespace Tessrin::IOS {
namespace {

using Platform::Location;
using Platform::LocationManager;

class LocationPlaceManagerTest : public testing::Test {
protected:
    // The body runs after both members exist, so the sink can capture this and append to lines at
    // once.
    LocationPlaceManagerTest() {
        Platform::Console::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    // Removes the sink before the members are destroyed; otherwise a late console line would be
    // appended to a dead vector.
    ~LocationPlaceManagerTest() override { Platform::Console::SetSink({}); }

    Platform::Sim::SimWorld world;
    std::vector<std::string> lines;
};

const std::vector<std::string> kStartCalls = {"start", "place monitoring", "communications"};

TEST_F(LocationPlaceManagerTest, ConstructorSetsUpManagerAndPlaceDelegate) {
    const LocationPlaceManager places;
    ASSERT_TRUE(places.LocationManager());
    const LocationManager& manager = *places.LocationManager();
    EXPECT_EQ(manager.DesiredAccuracy(), 10);
    EXPECT_EQ(manager.DistanceFilter(), 10);
    EXPECT_FALSE(manager.PausesLocationUpdatesAutomatically());
    ASSERT_TRUE(places.PlaceManager);
    // The place manager refers to its delegate weakly, so the PlaceDelegate member is what keeps
    // the delegate alive.
    EXPECT_EQ(places.PlaceManager->Delegate().lock(), places.PlaceDelegate);
    EXPECT_TRUE(lines.empty());
    // Creating the managers starts nothing: the web container decides when the service runs.
    EXPECT_TRUE(world.Proximity().Calls().empty());
}

// One system version with the authorization requests that a single construction must add, in
// order. An empty background means the setting is expected to stay unset, which differs from being
// set to false.
struct VersionCase {
    std::string version;
    std::vector<std::string> requests;
    std::optional<bool> background;
};

// "10.3" must count as later than 9: versions compare as numbers, not as text.
TEST_F(LocationPlaceManagerTest, SystemVersionDecidesRequestsAndBackgroundSetting) {
    const std::vector<std::string> both = {"when-in-use", "always"};
    const VersionCase cases[] = {
        {"7.1", {}, std::nullopt}, {"8.0", both, std::nullopt}, {"8.4.1", both, std::nullopt},
        {"9.0", both, false},      {"10.3", both, false},
    };
    // The world's request list grows across the loop, so this remembers how many entries earlier
    // rows left. After the 8.0 row it is 2, and the 8.4.1 row is compared with entries 2 and 3
    // alone.
    std::size_t asked = 0;
    for (const auto& c : cases) {
        // Must come before the construction below, since the requests are made while the object is
        // being built.
        world.GetDevice().SetSystemVersion(c.version);
        const LocationPlaceManager places;
        const auto& requests = world.Location().AuthorizationRequests();
        EXPECT_EQ(std::vector<std::string>(requests.begin() + static_cast<long>(asked), requests.end()),
                  c.requests)
            << c.version;
        asked = requests.size();
        EXPECT_EQ(places.LocationManager()->AllowsBackgroundLocationUpdates(), c.background) << c.version;
    }
}

TEST_F(LocationPlaceManagerTest, DisabledServicesMakeStartAndStopDoNothing) {
    world.Location().SetLocationServicesEnabled(false);
    // A location is made known first, so the silence below comes from the disabled services and
    // not from having nothing to write.
    world.Location().DeliverLocations({{52.52, 13.405}});
    world.RunUntilIdle();
    LocationPlaceManager places;
    places.StartLocationUpdates();
    // Start must return before it subscribes, not merely skip the updates.
    EXPECT_EQ(places.LocationManager()->LocationsUpdated.Count(), 0u);
    EXPECT_FALSE(places.LocationManager()->IsUpdatingLocation());
    EXPECT_TRUE(lines.empty());
    places.StopLocationUpdates();
    EXPECT_EQ(world.Location().UpdatingManagers(), 0);
}

TEST_F(LocationPlaceManagerTest, StartWithoutKnownLocationWritesNothingAndKeepsListening) {
    LocationPlaceManager places;
    EXPECT_NO_THROW(places.StartLocationUpdates());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(world.Location().UpdatingManagers(), 1);

    // Two locations in one delivery must give one console line listing both, not a line for each.
    world.Location().DeliverLocations({{52.52, 13.405}, {48.1, -0.5}});
    world.RunUntilIdle();
    EXPECT_EQ(lines,
              std::vector<std::string>{Texts::LocationsUpdatedPrefix + "[<52.52,13.405>, <48.1,-0.5>]"});
}

TEST_F(LocationPlaceManagerTest, StartWritesTheKnownLocation) {
    // Delivered and drained before the manager exists, so the line expected below can come from
    // the start call alone and not from an update event.
    world.Location().DeliverLocations({{52.52, 13.405}});
    world.RunUntilIdle();
    LocationPlaceManager places;
    places.StartLocationUpdates();
    EXPECT_EQ(lines, std::vector<std::string>{"52.52" + Texts::PayloadSeparator + "13.405"});
    EXPECT_EQ(places.LocationManager()->DesiredAccuracy(), 10);
}

TEST_F(LocationPlaceManagerTest, StopUnsubscribesAndStopsUpdates) {
    LocationPlaceManager places;
    places.StartLocationUpdates();
    places.StopLocationUpdates();
    EXPECT_EQ(places.LocationManager()->LocationsUpdated.Count(), 0u);
    EXPECT_EQ(world.Location().UpdatingManagers(), 0);
    // Start had no known location to write, so any line after this delivery would show a handler
    // still subscribed.
    world.Location().DeliverLocations({{1, 2}});
    world.RunUntilIdle();
    EXPECT_TRUE(lines.empty());
}

TEST_F(LocationPlaceManagerTest, StartProximityServiceRunsTheThreeStartsInOrder) {
    // Called on the class, with no instance alive: starting the service doesn't depend on a
    // constructed manager.
    LocationPlaceManager::StartProximityService();
    EXPECT_EQ(world.Proximity().Calls(), kStartCalls);
}

TEST_F(LocationPlaceManagerTest, VisitsAndDetectedLocationsReachTheConsole) {
    const LocationPlaceManager places;
    LocationPlaceManager::StartProximityService();
    ASSERT_TRUE(world.Proximity().BeginVisit("Depot North"));
    ASSERT_TRUE(world.Proximity().EndVisit("Depot North"));
    ASSERT_TRUE(world.Proximity().DetectLocation({52.5, -1.25}));
    // A visit without a place must still be reported, as the prefix with nothing after it, and
    // must not fail on the absent name.
    ASSERT_TRUE(world.Proximity().BeginVisitWithoutPlace());
    ASSERT_TRUE(world.Proximity().EndVisit(std::nullopt));
    EXPECT_TRUE(lines.empty()) << "place events arrive through the main loop";
    world.RunUntilIdle();
    const std::vector<std::string> expected = {
        Texts::VisitBeginPrefix + "Depot North",
        Texts::VisitEndPrefix + "Depot North",
        Texts::DetectedLocationPrefix + "52.5" + Texts::DetectedLocationSeparator + "-1.25",
        Texts::VisitBeginPrefix,
        Texts::VisitEndPrefix,
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(LocationPlaceManagerTest, DestroyedManagerGetsNoLaterEvents) {
    LocationPlaceManager::StartProximityService();
    {
        const LocationPlaceManager places;
        // The visit is queued while the manager lives, but the loop runs after the scope has
        // ended, so the event has to cope with a delegate that is gone.
        world.Proximity().BeginVisit("Depot");
    }
    EXPECT_NO_THROW(world.RunUntilIdle());
    EXPECT_TRUE(lines.empty());
}

// The web container listens for the user's answer on this event (location triggers).
TEST_F(LocationPlaceManagerTest, AuthorizationChangeReachesEventHandlers) {
    const LocationPlaceManager places;
    std::vector<int> seen;
    places.LocationManager()->AuthorizationChanged.Add(
        [&seen](LocationManager&, int status) { seen.push_back(status); }, &seen);
    // The new status is handed to handlers by the loop, which is why seen is checked after the
    // run.
    world.Location().SetAuthorizationStatus(LocationManager::kAuthorizedWhenInUse);
    world.RunUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{LocationManager::kAuthorizedWhenInUse});
    EXPECT_EQ(LocationManager::AuthorizationStatus(), LocationManager::kAuthorizedWhenInUse);
}

// A backend with just a main loop, worker and name, used to make the set-up fail. It installs
// itself for its lifetime and on destruction leaves no backend at all, rather than the previous
// one, so a test with a world must install that again.
class BareBackend final : public Platform::Backend {
public:
    BareBackend() { Platform::UseBackend(this); }
    ~BareBackend() override { Platform::UseBackend(nullptr); }
    Platform::MainLoop& Loop() override { return loop_; }
    void RunOnWorker(std::function<void()> work) override { work(); }
    std::string Name() const override { return "bare"; }

private:
    Platform::Sim::SimMainLoop loop_;
};

// Without a proximity service the set-up stops at the place manager: one console line, no exception,
// and the delegate made before the failure stays.
TEST(LocationPlaceManagerSetupTest, FailedSetupIsWrittenToTheConsoleOnly) {
    // Captured by hand because this test doesn't use the fixture, whose world would provide the
    // services that must be absent here.
    std::vector<std::string> lines;
    Platform::Console::SetSink([&lines](const std::string& line) { lines.push_back(line); });
    {
        // Declared before the manager so that it's destroyed after it, and the manager is torn
        // down with a backend still in place.
        const BareBackend backend;
        const LocationPlaceManager places;
        EXPECT_TRUE(places.PlaceDelegate);
        EXPECT_FALSE(places.PlaceManager);
        EXPECT_FALSE(places.LocationManager());
    }
    Platform::Console::SetSink({});
    ASSERT_EQ(lines.size(), 1u);
    // A starts-with check: rfind limited to position 0 can match just there. The error text after
    // the prefix is left open.
    EXPECT_EQ(lines[0].rfind(Texts::LocationSetupErrorPrefix, 0), 0u) << lines[0];
}

TEST_F(LocationPlaceManagerTest, UpdatesAfterFailedSetupThrowInsteadOfCrashing) {
    {
        const BareBackend backend;
        LocationPlaceManager broken;
        // With the full world back, the throws below come from the managers that failed to be
        // created, not from a missing backend.
        Platform::UseBackend(&world);
        EXPECT_THROW(broken.StartLocationUpdates(), Platform::Error);
        EXPECT_THROW(broken.StopLocationUpdates(), Platform::Error);
    }
    // The bare backend's destructor has just cleared the backend, so the fixture's world is put
    // back before teardown.
    Platform::UseBackend(&world);
}

// An authorization status and the proximity calls that this one change must add.
struct StatusCase {
    int status;
    std::vector<std::string> calls;
};

TEST_F(LocationPlaceManagerTest, GimbalManagerStartsOnlyForAlways) {
    const StatusCase cases[] = {
        {LocationManager::kAuthorizedWhenInUse, {}},
        {LocationManager::kDenied, {}},
        {LocationManager::kRestricted, {}},
        {LocationManager::kNotDetermined, {}},
        {LocationManager::kAuthorizedAlways, kStartCalls},
    };
    const auto gimbal = std::make_shared<GimbalManager>();
    const LocationPlaceManager places;
    // The status changes reach the GimbalManager as the location manager's delegate, so the row
    // loop needs no direct call to it.
    places.LocationManager()->SetDelegate(gimbal);
    for (const auto& c : cases) {
        // Calls accumulate in the world, so each row compares just those made after this point. A
        // start wrongly triggered by one row is then reported with that row's status.
        const std::size_t before = world.Proximity().Calls().size();
        world.Location().SetAuthorizationStatus(c.status);
        world.RunUntilIdle();
        const auto& calls = world.Proximity().Calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()), c.calls)
            << "status " << c.status;
    }
}

TEST_F(LocationPlaceManagerTest, GimbalManagerInstallsItsPlaceDelegate) {
    const GimbalManager gimbal;
    ASSERT_TRUE(gimbal.PlaceManager);
    EXPECT_EQ(gimbal.PlaceManager->Delegate().lock(), gimbal.PlaceDelegate);
}

TEST_F(LocationPlaceManagerTest, PlatformCreatesTheDelegatesByName) {
    // Creation by name depends on this registration. A name that yields nothing, or an object of
    // another class, makes the casts below return null.
    Program::RegisterClasses();
    EXPECT_TRUE(std::dynamic_pointer_cast<GimbalManager>(
        Platform::ClassRegistry::Create(GimbalManager::kRegisteredName)));
    EXPECT_TRUE(std::dynamic_pointer_cast<GimbalPlaceManagerDelegate>(
        Platform::ClassRegistry::Create(GimbalPlaceManagerDelegate::kRegisteredName)));
}

}  // namespace
}  // namespace Tessrin::IOS
