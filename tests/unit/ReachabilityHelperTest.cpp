/*
 * Sets reachability flags on a simulated network and checks how the helper turns them into a yes
 * or no, or into a network status. Flags are set per target: the default route, the ad hoc network
 * or a host name. The helper makes a probe the first time a target is asked about and reads its
 * flags anew at each question, so a test can change the flags between two calls. Change notices
 * need such a probe as well, and reach their handlers through the main loop.
 */
#include "services/ReachabilityHelper.h"

#include <gtest/gtest.h>

#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "tests/support/OwnProcess.h"

namespace Tessrin::IOS {
namespace {

using Platform::Sim::SimReachability;
// These four have the values of the platform's SCNetworkReachabilityFlags bits, so they can be
// combined with a bitwise or.
constexpr Platform::ReachabilityFlags kReachable = 0x2;
constexpr Platform::ReachabilityFlags kConnectionRequired = 0x4;
constexpr Platform::ReachabilityFlags kDirect = 0x20000;
constexpr Platform::ReachabilityFlags kWwan = 0x40000;

// The helper keeps its probes for the life of the process: each test starts in a process of its own.
class ReachabilityHelperTest : public ::testing::Test {
protected:
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
};

// A required connection spoils reachability unless the carrier bit is set too: 0x6 is false,
// 0x40006 is true. The carrier bit does not stand in for the reachable bit, so 0x40004 is false.
TEST_F(ReachabilityHelperTest, ClassifiesFlags) {
    const struct {
        Platform::ReachabilityFlags flags;
        bool expected;
    } cases[] = {
        {0, false},
        {kReachable, true},
        {kReachable | kConnectionRequired, false},
        {kReachable | kConnectionRequired | kWwan, true},
        {kConnectionRequired | kWwan, false},
        {kReachable | kDirect, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReachabilityHelper::IsReachableWithoutRequiringConnection(c.flags), c.expected)
            << std::hex << c.flags;
    }
}

struct StatusCase {
    Platform::ReachabilityFlags flags;
    NetworkStatus expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase; without it a failing case is shown as raw bytes. The hex setting sticks to the
// stream, hence the return to decimal before the status.
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << "flags 0x" << std::hex << c.flags << " -> " << std::dec << static_cast<int>(c.expected);
}

class InternetConnectionStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(InternetConnectionStatusTest, FollowsTheDefaultRouteFlags) {
    Platform::Sim::SimWorld world;
    // The flags go in before the question, because the status is worked out from what the probe
    // reads at that moment.
    world.NetworkReachability().SetFlags(SimReachability::kDefaultRouteTarget, GetParam().flags);
    EXPECT_EQ(ReachabilityHelper::InternetConnectionStatus(), GetParam().expected);
}

// A direct default route counts as no network: 0x20002 gives NotReachable. The same flags on the
// ad hoc target mean Wi-Fi, so the two questions cannot share one classification.
INSTANTIATE_TEST_SUITE_P(
    Flags, InternetConnectionStatusTest,
    ::testing::Values(StatusCase{kReachable | kDirect, NetworkStatus::NotReachable},
                      StatusCase{kReachable | kWwan, NetworkStatus::ReachableViaCarrierDataNetwork},
                      StatusCase{kReachable, NetworkStatus::ReachableViaWiFiNetwork},
                      StatusCase{0, NetworkStatus::NotReachable},
                      // Not available, yet the flags still decide.
                      StatusCase{kConnectionRequired, NetworkStatus::ReachableViaWiFiNetwork}));

TEST_F(ReachabilityHelperTest, RemoteHostStatusByCarrierOrWiFi) {
    Platform::Sim::SimWorld world;
    auto& sim = world.NetworkReachability();
    sim.SetFlags(ReachabilityHelper::HostName(), kReachable | kWwan);
    EXPECT_EQ(ReachabilityHelper::RemoteHostStatus(), NetworkStatus::ReachableViaCarrierDataNetwork);
    sim.SetFlags(ReachabilityHelper::HostName(), kReachable);
    EXPECT_EQ(ReachabilityHelper::RemoteHostStatus(), NetworkStatus::ReachableViaWiFiNetwork);
    sim.SetUnreadable(ReachabilityHelper::HostName());
    EXPECT_EQ(ReachabilityHelper::RemoteHostStatus(), NetworkStatus::NotReachable);
    // Three questions with three different results, yet one probe: the helper keeps the probe but
    // not the flags it read.
    EXPECT_EQ(sim.CreatedProbes(), std::vector<std::string>{ReachabilityHelper::HostName()});
}

TEST_F(ReachabilityHelperTest, TheRemoteHostProbeUsesTheDeployedHostName) {
    EXPECT_EQ(ReachabilityHelper::HostName(), Texts::ReachabilityProbeHost);
    // HostName follows the override at once. The override still has to come before the first
    // RemoteHostStatus, since the probe made there is kept for its host.
    Texts::ApplyOverrides({{"ReachabilityProbeHost", "deployed-portal.example"}});
    EXPECT_EQ(ReachabilityHelper::HostName(), "deployed-portal.example");
    Platform::Sim::SimWorld world;
    auto& sim = world.NetworkReachability();
    sim.SetFlags("deployed-portal.example", kReachable);
    EXPECT_EQ(ReachabilityHelper::RemoteHostStatus(), NetworkStatus::ReachableViaWiFiNetwork);
    EXPECT_EQ(sim.CreatedProbes(), std::vector<std::string>{"deployed-portal.example"});
}

TEST_F(ReachabilityHelperTest, LocalWifiNeedsADirectAdHocNetwork) {
    Platform::Sim::SimWorld world;
    auto& sim = world.NetworkReachability();
    sim.SetFlags(SimReachability::kAdHocTarget, kReachable);
    EXPECT_EQ(ReachabilityHelper::LocalWifiConnectionStatus(), NetworkStatus::NotReachable);
    sim.SetFlags(SimReachability::kAdHocTarget, kReachable | kDirect);
    EXPECT_EQ(ReachabilityHelper::LocalWifiConnectionStatus(), NetworkStatus::ReachableViaWiFiNetwork);
    // A direct network without the reachable bit (0x20004) is not enough; the case before shows
    // that both bits together are.
    sim.SetFlags(SimReachability::kAdHocTarget, kDirect | kConnectionRequired);
    EXPECT_EQ(ReachabilityHelper::LocalWifiConnectionStatus(), NetworkStatus::NotReachable);
}

TEST_F(ReachabilityHelperTest, IsHostReachableProbesOnceAndNeverForAnEmptyHost) {
    Platform::Sim::SimWorld world;
    auto& sim = world.NetworkReachability();
    // An empty host is turned down before a probe is made, which the empty list of probes
    // confirms.
    EXPECT_FALSE(ReachabilityHelper::IsHostReachable(""));
    EXPECT_TRUE(sim.CreatedProbes().empty());

    sim.SetFlags("portal.test", kReachable);
    sim.RefuseHostName("bad host");
    EXPECT_TRUE(ReachabilityHelper::IsHostReachable("portal.test"));
    EXPECT_FALSE(ReachabilityHelper::IsHostReachable("bad host"));
    // The host answered true a moment ago; once its flags cannot be read the answer is false, so
    // an earlier success is not remembered.
    sim.SetUnreadable("portal.test");
    EXPECT_FALSE(ReachabilityHelper::IsHostReachable("portal.test"));
}

TEST_F(ReachabilityHelperTest, ChangesArriveOnlyOnceAProbeExistsAndThroughTheMainLoop) {
    Platform::Sim::SimWorld world;
    auto& sim = world.NetworkReachability();
    int changes = 0;
    // The address of this local, not its value, is the key the handler is stored under;
    // RemoveChangedHandler has to be given the same address.
    const int owner = 0;
    ReachabilityHelper::AddChangedHandler(
        [&](const void* sender) {
            EXPECT_EQ(sender, nullptr);
            ++changes;
        },
        &owner);

    sim.FireChange(SimReachability::kDefaultRouteTarget);
    world.RunUntilIdle();
    EXPECT_EQ(changes, 0);

    Platform::ReachabilityFlags flags = 0;
    // Called for its side effect: it makes the default route's probe, and from then on a change is
    // noticed. The change fired before it found no probe and was lost, not kept for later.
    ReachabilityHelper::IsNetworkAvailable(flags);
    sim.FireChange(SimReachability::kDefaultRouteTarget);
    EXPECT_EQ(changes, 0) << "delivered inside the platform's notification";
    world.RunUntilIdle();
    EXPECT_EQ(changes, 1);

    ReachabilityHelper::RemoveChangedHandler(&owner);
    sim.FireChange(SimReachability::kDefaultRouteTarget);
    world.RunUntilIdle();
    EXPECT_EQ(changes, 1);
}

TEST_F(ReachabilityHelperTest, AvailabilityFillsTheFlagsAndKeepsOneProbePerTarget) {
    Platform::Sim::SimWorld world;
    auto& sim = world.NetworkReachability();
    sim.SetFlags(SimReachability::kDefaultRouteTarget, kReachable | kConnectionRequired);
    Platform::ReachabilityFlags flags = 0;
    EXPECT_FALSE(ReachabilityHelper::IsNetworkAvailable(flags));
    // The flags are filled in even though the answer is false, so a caller can see why the network
    // does not count as available.
    EXPECT_EQ(flags, kReachable | kConnectionRequired);
    sim.SetUnreadable(SimReachability::kDefaultRouteTarget);
    EXPECT_FALSE(ReachabilityHelper::IsNetworkAvailable(flags));
    EXPECT_EQ(sim.CreatedProbes(), std::vector<std::string>{SimReachability::kDefaultRouteTarget});
}

}  // namespace
}  // namespace Tessrin::IOS
