#include "services/ConnectivityMonitor.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/SimWorld.h"

namespace Tessrin::IOS {
namespace {

TEST(ConnectivityMonitorTest, OnlyInternetAccessCountsAsConnected) {
    Platform::Sim::SimWorld world;
    auto& monitor = ConnectivityMonitor::Instance();
    for (int level = 0; level <= 6; ++level) {
        world.Connectivity().SetNetworkAccess(level);
        EXPECT_EQ(monitor.IsConnected(), level == 4) << "level " << level;
        world.Connectivity().SetNetworkAccessQuietly(level);
        EXPECT_EQ(monitor.Refresh(), level == 4) << "refresh at level " << level;
    }
}

TEST(ConnectivityMonitorTest, StartsFromTheServiceLevel) {
    Platform::Sim::SimWorld world;
    world.Connectivity().SetNetworkAccessQuietly(1);
    EXPECT_FALSE(ConnectivityMonitor::Instance().IsConnected());
}

TEST(ConnectivityMonitorTest, ChangedSeesTheUpdatedFlagAndStopsAfterRemoval) {
    Platform::Sim::SimWorld world;
    auto& monitor = ConnectivityMonitor::Instance();
    std::vector<std::pair<int, bool>> seen;
    const int owner = 0;
    monitor.AddChangedHandler(
        [&](const void* sender, const Platform::ConnectivityChangedArgs& args) {
            EXPECT_EQ(sender, &world.Connectivity());
            seen.emplace_back(args.NetworkAccess, monitor.IsConnected());
        },
        &owner);
    world.Connectivity().SetNetworkAccess(2);
    world.Connectivity().SetNetworkAccess(4);
    monitor.RemoveChangedHandler(&owner);
    world.Connectivity().SetNetworkAccess(0);

    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{2, false}, {4, true}}));
    EXPECT_FALSE(monitor.IsConnected());
}

TEST(ConnectivityMonitorTest, FollowsTheServiceOfANewBackend) {
    std::vector<int> seen;
    const int owner = 0;
    {
        Platform::Sim::SimWorld first;
        ConnectivityMonitor::Instance().AddChangedHandler(
            [&](const void*, const Platform::ConnectivityChangedArgs& args) {
                seen.push_back(args.NetworkAccess);
            },
            &owner);
        first.Connectivity().SetNetworkAccess(1);
    }
    Platform::Sim::SimWorld second;
    second.Connectivity().SetNetworkAccessQuietly(4);
    auto& monitor = ConnectivityMonitor::Instance();
    EXPECT_TRUE(monitor.IsConnected());
    second.Connectivity().SetNetworkAccess(2);
    EXPECT_FALSE(monitor.IsConnected());
    second.Connectivity().SetNetworkAccessQuietly(4);
    EXPECT_TRUE(monitor.Refresh());
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    monitor.RemoveChangedHandler(&owner);
}

}  // namespace
}  // namespace Tessrin::IOS
