// The shared loading overlay: counted shows, forced hides, the half-second fade and the one-at-a-time alert.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "platform/sim/SimWorld.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "web/ActivityIndicator.h"
#include "web/ActivityIndicatorHold.h"

namespace {

using namespace std::chrono_literals;
using Tessrin::IOS::AppDelegate;
using Tessrin::IOS::Controls::ActivityIndicator;
using Tessrin::IOS::Controls::ActivityIndicatorHold;

class ActivityIndicatorTest : public ::testing::Test {
protected:
    ActivityIndicatorTest() {
        AppDelegate::Window = std::make_shared<Platform::Window>(Platform::Screen::Main().Bounds());
    }
    ~ActivityIndicatorTest() override {
        ActivityIndicator::Current.reset();
        ActivityIndicator::Fading.reset();
        ActivityIndicator::ShowCount = 0;
        ActivityIndicator::AlertShown = false;
        AppDelegate::Window.reset();
    }

    static void ExpectInvariant() {
        EXPECT_EQ(ActivityIndicator::Current == nullptr, ActivityIndicator::ShowCount == 0);
        EXPECT_GE(ActivityIndicator::ShowCount, 0);
    }
    bool OnWindow(const std::shared_ptr<ActivityIndicator>& overlay) const {
        return overlay && overlay->Superview() == AppDelegate::Window.get();
    }

    Platform::Sim::SimWorld world;
};

TEST_F(ActivityIndicatorTest, ShowBuildsACentredSpinnerOverTheWholeWindow) {
    ActivityIndicator::Show();
    const auto overlay = ActivityIndicator::Current;
    ASSERT_TRUE(OnWindow(overlay));
    EXPECT_EQ(ActivityIndicator::ShowCount, 1);
    EXPECT_EQ(overlay->Frame(), Platform::Screen::Main().Bounds());
    EXPECT_DOUBLE_EQ(overlay->Alpha(), 0.5);
    EXPECT_EQ(overlay->AutoresizingMask(), 18);
    const auto& spinner = overlay->Spinner;
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->IsAnimating());
    EXPECT_EQ(spinner->AutoresizingMask(), 45);
    EXPECT_DOUBLE_EQ(spinner->Frame().x + spinner->Frame().width / 2, overlay->Frame().width / 2);
    EXPECT_DOUBLE_EQ(spinner->Frame().y + spinner->Frame().height / 2, overlay->Frame().height / 2);
}

struct Step {
    enum Kind { Show, Hide, ForceHide } kind;
};

struct SequenceCase {
    const char* name;
    std::vector<Step::Kind> steps;
    int expectedCount;
    bool expectedShown;
};

class ActivityIndicatorSequenceTest : public ActivityIndicatorTest,
                                      public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(ActivityIndicatorSequenceTest, CountAndOverlayFollowTheRequests) {
    for (const auto step : GetParam().steps) {
        switch (step) {
            case Step::Show:
                ActivityIndicator::Show();
                break;
            case Step::Hide:
                ActivityIndicator::Hide(false);
                break;
            case Step::ForceHide:
                ActivityIndicator::Hide(true);
                break;
        }
        ExpectInvariant();
    }
    EXPECT_EQ(ActivityIndicator::ShowCount, GetParam().expectedCount);
    EXPECT_EQ(ActivityIndicator::Current != nullptr, GetParam().expectedShown);
    world.AdvanceBy(1s);
    EXPECT_EQ(ActivityIndicator::Fading, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ActivityIndicatorSequenceTest,
    ::testing::Values(
        SequenceCase{"ShowShowHideKeepsOne", {Step::Show, Step::Show, Step::Hide}, 1, true},
        SequenceCase{"SecondHideReleasesTheLast", {Step::Show, Step::Show, Step::Hide, Step::Hide}, 0, false},
        SequenceCase{
            "ForceClearsEveryRequest", {Step::Show, Step::Show, Step::Show, Step::ForceHide}, 0, false},
        SequenceCase{"HideWithNothingShownChangesNothing", {Step::Hide, Step::ForceHide}, 0, false},
        SequenceCase{"ExtraHidesNeverGoNegative", {Step::Show, Step::Hide, Step::Hide, Step::Hide}, 0, false},
        SequenceCase{"ShowAfterHideCountsAgain", {Step::Show, Step::Hide, Step::Show}, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActivityIndicatorTest, HideFadesOverHalfASecondThenRemovesTheOverlay) {
    ActivityIndicator::Show();
    const auto overlay = ActivityIndicator::Current;
    ActivityIndicator::Hide(false);
    EXPECT_EQ(ActivityIndicator::Fading, overlay);
    EXPECT_DOUBLE_EQ(overlay->Alpha(), 0);
    world.AdvanceBy(499ms);
    EXPECT_TRUE(OnWindow(overlay));
    world.AdvanceBy(1ms);
    EXPECT_FALSE(OnWindow(overlay));
    EXPECT_EQ(ActivityIndicator::Fading, nullptr);
}

TEST_F(ActivityIndicatorTest, ShowDuringAFadeBuildsANewOverlayWhileTheOldOneFinishes) {
    ActivityIndicator::Show();
    const auto first = ActivityIndicator::Current;
    ActivityIndicator::Hide(false);
    world.AdvanceBy(200ms);
    ActivityIndicator::Show();
    const auto second = ActivityIndicator::Current;
    ASSERT_NE(second, first);
    EXPECT_TRUE(OnWindow(first));
    EXPECT_TRUE(OnWindow(second));
    world.AdvanceBy(300ms);
    EXPECT_FALSE(OnWindow(first));
    EXPECT_TRUE(OnWindow(second));
    EXPECT_EQ(ActivityIndicator::ShowCount, 1);
}

TEST_F(ActivityIndicatorTest, OverlappingFadesRemoveTheFirstAtOnceAndTheSecondAtTheFirstCompletion) {
    ActivityIndicator::Show();
    const auto first = ActivityIndicator::Current;
    ActivityIndicator::Hide(false);
    world.AdvanceBy(100ms);
    ActivityIndicator::Show();
    const auto second = ActivityIndicator::Current;
    ActivityIndicator::Hide(false);
    // The second fade made the first overlay transparent and removed it at once.
    EXPECT_FALSE(OnWindow(first));
    EXPECT_DOUBLE_EQ(first->Alpha(), 0);
    EXPECT_EQ(ActivityIndicator::Fading, second);
    // The first fade's completion removes whatever is fading then: the second overlay, early.
    world.AdvanceBy(400ms);
    EXPECT_FALSE(OnWindow(second));
    EXPECT_EQ(ActivityIndicator::Fading, nullptr);
    // The second completion finds nothing to do.
    world.AdvanceBy(200ms);
    EXPECT_EQ(ActivityIndicator::Fading, nullptr);
    EXPECT_EQ(ActivityIndicator::Current, nullptr);
}

TEST_F(ActivityIndicatorTest, InvariantHoldsAcrossRandomSequencesOnTheVirtualClock) {
    std::mt19937 random(20240611);
    for (int round = 0; round < 2000; ++round) {
        const int pick = static_cast<int>(random() % 10);
        if (pick < 4) {
            ActivityIndicator::Show();
        } else if (pick < 7) {
            ActivityIndicator::Hide(false);
        } else if (pick < 8) {
            ActivityIndicator::Hide(true);
        } else {
            world.AdvanceBy(std::chrono::milliseconds(random() % 700));
        }
        ExpectInvariant();
        if (ActivityIndicator::Current) {
            ASSERT_TRUE(OnWindow(ActivityIndicator::Current));
        }
        // At most the current and one fading overlay are ever on the window.
        int overlays = 0;
        for (const auto& view : AppDelegate::Window->Subviews()) {
            overlays += std::dynamic_pointer_cast<ActivityIndicator>(view) ? 1 : 0;
        }
        ASSERT_LE(overlays, 2);
    }
    ActivityIndicator::Hide(true);
    world.AdvanceBy(1s);
    EXPECT_TRUE(AppDelegate::Window->Subviews().empty());
}

// A flow's hold counts once however often it is taken, and gives back only its own request: after
// another flow's forced hide it has none left to give.
TEST_F(ActivityIndicatorTest, AHoldCountsOnceAndReleasesOnlyItsOwnRequest) {
    ActivityIndicatorHold hold;
    hold.Take();
    hold.Take();
    EXPECT_EQ(ActivityIndicator::ShowCount, 1);
    ActivityIndicator::Show();  // another flow
    hold.Release();
    hold.Release();
    EXPECT_EQ(ActivityIndicator::ShowCount, 1);
    EXPECT_FALSE(hold.Held());

    hold.Take();
    ActivityIndicator::Hide(true);  // a finished page clears every request
    ActivityIndicator::Show();      // and a new load asks again
    EXPECT_FALSE(hold.Held());
    hold.Release();
    EXPECT_EQ(ActivityIndicator::ShowCount, 1) << "the hold gave back another flow's request";

    hold.Take();
    EXPECT_EQ(ActivityIndicator::ShowCount, 2);
    EXPECT_TRUE(hold.Held());
    hold.Release();
    EXPECT_EQ(ActivityIndicator::ShowCount, 1);
    ActivityIndicator::Hide(false);
    ExpectInvariant();
    EXPECT_EQ(ActivityIndicator::Current, nullptr);
}

TEST_F(ActivityIndicatorTest, AlertIsShownOnceUntilItIsDismissed) {
    using Tessrin::IOS::Texts;
    ActivityIndicator::ShowAlertOnce("first");
    ActivityIndicator::ShowAlertOnce("second");
    ASSERT_EQ(world.Alerts().Shown().size(), 1u);
    const auto alert = world.Alerts().Shown()[0];
    EXPECT_EQ(alert->Title(), Texts::IndicatorAlertTitle);
    EXPECT_EQ(alert->Message(), "first");
    ASSERT_EQ(alert->ButtonTitles().size(), 1u);
    EXPECT_EQ(alert->ButtonTitles()[0], Texts::AlertCancelTitle);

    alert->TapButton(0);
    EXPECT_FALSE(ActivityIndicator::AlertShown);
    ActivityIndicator::ShowAlertOnce("third");
    ASSERT_EQ(world.Alerts().Shown().size(), 2u);
    EXPECT_EQ(world.Alerts().Shown()[1]->Message(), "third");
}

}  // namespace
