// A native alert whose tapped button comes back through a task.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sim/SimWorld.h"
#include "services/AlertHelper.h"

namespace {

using Platform::Sim::SimWorld;
using Tessrin::IOS::AlertHelper;

TEST(AlertHelperTest, SecondOfThreeButtonsGivesOne) {
    SimWorld world;
    const auto task = AlertHelper().ShowAlert("Update", "A new version is ready.", {"Now", "Later", "Never"});

    const auto visible = world.Alerts().Visible();
    ASSERT_EQ(visible.size(), 1u);
    const auto& alert = visible[0];
    EXPECT_EQ(alert->Title(), "Update");
    EXPECT_EQ(alert->Message(), "A new version is ready.");
    EXPECT_EQ(alert->ButtonTitles(), (std::vector<std::string>{"Now", "Later", "Never"}));

    world.RunUntilIdle();
    EXPECT_FALSE(task.IsCompleted()) << "completed before any tap";

    alert->TapButton(1);
    EXPECT_FALSE(task.IsCompleted()) << "completed inside the tap";
    EXPECT_FALSE(alert->IsVisible());
    world.RunUntilIdle();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 1);
}

TEST(AlertHelperTest, AwaitingCoroutineResumesWithTheIndex) {
    SimWorld world;
    std::int64_t tapped = -1;
    const std::vector<std::string> buttons{"A", "B", "C"};
    auto ask = [&]() -> Platform::Task<void> {
        tapped = co_await AlertHelper().ShowAlert("Title", "Message", buttons);
    };
    const auto task = ask();
    world.Alerts().Visible().at(0)->TapButton(2);
    world.RunUntilIdle();
    EXPECT_EQ(tapped, 2);
    EXPECT_TRUE(task.IsCompleted());
}

TEST(AlertHelperTest, ResultCompletesOnlyOnce) {
    SimWorld world;
    const auto task = AlertHelper().ShowAlert("Title", "Message", {"A", "B"});
    const auto alert = world.Alerts().Shown().at(0);
    alert->TapButton(0);
    alert->TapButton(1);
    world.RunUntilIdle();
    EXPECT_EQ(task.Result(), 0);
}

TEST(AlertHelperTest, UnansweredAlertLeavesTheResultOpen) {
    SimWorld world;
    const auto task = AlertHelper().ShowAlert("Title", "Message", {"OK"});
    world.AdvanceBy(std::chrono::hours(1));
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(world.Alerts().Visible().size(), 1u);
}

}  // namespace
