// Which button of an alert a close without a choice (Escape, a window's close) presses: the cancel
// button of an alert view, the dismissing action of an alert controller, or none (the alert stays).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimWorld.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace {

using Platform::AlertController;
using Platform::AlertView;
using Platform::Sim::SimWorld;

// The index a close pressed, or none; and whether the alert is still up.
struct Closed {
    std::optional<std::int64_t> pressed;
    bool visible;
};

Closed CloseWithoutAChoice(AlertView& alert) {
    std::optional<std::int64_t> pressed;
    alert.Clicked.Add([&pressed](std::int64_t index) { pressed = index; });
    const bool closed = alert.Close();
    EXPECT_EQ(closed, !alert.IsVisible());
    return {pressed, alert.IsVisible()};
}

TEST(AlertViewTest, ACloseWithoutAChoicePressesTheCancelButtonOrLeavesTheAlert) {
    struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::optional<std::int64_t> pressed;
    };
    const Case cases[] = {
        {"cancel button alone", "OK", {}, 0},
        {"cancel button first of three", "Cancel", {"Open", "Copy"}, 0},
        {"no cancel button", std::nullopt, {"OK"}, std::nullopt},
        {"two choices", std::nullopt, {"Now", "Later"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world;
        const auto alert = std::make_shared<AlertView>("Title", "Message", c.cancel, c.others);
        EXPECT_EQ(alert->CancelButtonIndex(), c.pressed);
        EXPECT_EQ(alert->Closable(), c.pressed.has_value());
        alert->Show();
        const Closed closed = CloseWithoutAChoice(*alert);
        EXPECT_EQ(closed.pressed, c.pressed);
        EXPECT_EQ(closed.visible, !c.pressed.has_value());
    }
}

TEST(AlertViewTest, TheDismissingButtonCanBeNamedOrTakenAway) {
    SimWorld world;
    const auto named = std::make_shared<AlertView>("Title", "Message", std::nullopt,
                                                   std::vector<std::string>{"Not now", "Settings"});
    named->SetCancelButtonIndex(0);
    named->Show();
    EXPECT_EQ(CloseWithoutAChoice(*named).pressed, std::optional<std::int64_t>(0));

    const auto acting = std::make_shared<AlertView>("Title", "Message", "OK", std::vector<std::string>{});
    acting->SetCancelButtonIndex(std::nullopt);
    acting->Show();
    const Closed stays = CloseWithoutAChoice(*acting);
    EXPECT_FALSE(stays.pressed.has_value());
    EXPECT_TRUE(stays.visible);

    EXPECT_THROW(named->SetCancelButtonIndex(2), Platform::Error);
}

TEST(AlertViewTest, AnAlertWithoutButtonsGoesWithoutAClick) {
    SimWorld world;
    const auto alert =
        std::make_shared<AlertView>("Title", "Message", std::nullopt, std::vector<std::string>{});
    alert->Show();
    const Closed closed = CloseWithoutAChoice(*alert);
    EXPECT_FALSE(closed.pressed.has_value());
    EXPECT_FALSE(closed.visible);
}

// The native alert of a controller: one button per action in order; a close runs the first
// cancel-style action, or the action named as the dismissing one, and dismisses the controller.
TEST(AlertControllerTest, ACloseRunsTheDismissingActionWhereverItStands) {
    using Style = AlertController::ActionStyle;
    struct Case {
        const char* name;
        std::vector<Style> styles;
        std::optional<std::size_t> named;
        std::optional<std::int64_t> runs;
    };
    const Case cases[] = {
        {"cancel style second", {Style::Default, Style::Cancel}, std::nullopt, 1},
        {"cancel style first of three", {Style::Cancel, Style::Default, Style::Destructive}, std::nullopt, 0},
        {"cancel style third, two before it",
         {Style::Default, Style::Destructive, Style::Cancel},
         std::nullopt,
         2},
        {"no cancel style", {Style::Default, Style::Default}, std::nullopt, std::nullopt},
        {"a default-style action named", {Style::Default, Style::Default}, 1, 1},
        {"the only action named", {Style::Default}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimWorld world;
        const auto presenter = std::make_shared<Platform::ViewController>();
        auto alert = std::make_shared<AlertController>("Title", "Message", AlertController::Style::Alert);
        std::vector<int> ran;
        for (std::size_t i = 0; i < c.styles.size(); ++i) {
            alert->AddAction("Action " + std::to_string(i), c.styles[i],
                             [&ran, i] { ran.push_back(static_cast<int>(i)); });
        }
        if (c.named) {
            alert->SetDismissingAction(*c.named);
        }
        presenter->PresentViewController(alert, false);
        ASSERT_TRUE(alert->Shown());
        EXPECT_EQ(alert->Shown()->CancelButtonIndex(), c.runs);

        EXPECT_EQ(alert->Shown()->Close(), c.runs.has_value());
        if (c.runs) {
            EXPECT_EQ(ran, std::vector<int>{static_cast<int>(*c.runs)});
            EXPECT_EQ(presenter->PresentedViewController(), nullptr);
        } else {
            EXPECT_TRUE(ran.empty());
            EXPECT_TRUE(alert->Shown()->IsVisible());
            EXPECT_EQ(presenter->PresentedViewController(), alert);
        }
    }
}

}  // namespace
