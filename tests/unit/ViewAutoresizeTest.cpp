// A superview's change of size moves and sizes its subviews by their autoresizing masks, as the phone
// does when its screen changes size; views without a mask keep their frames.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/View.h"

namespace {

using Platform::Rect;
using Platform::View;

struct AutoresizeCase {
    const char* name;
    int mask;
    Rect before;
    Rect after;
};

class ViewAutoresizeTest : public ::testing::TestWithParam<AutoresizeCase> {};

// The superview goes from 400 x 600 to 800 x 900 (+400, +300).
TEST_P(ViewAutoresizeTest, SubviewFollowsItsMask) {
    View parent(Rect{0, 0, 400, 600});
    auto child = std::make_shared<View>(GetParam().before);
    child->SetAutoresizingMask(GetParam().mask);
    auto grandchild = std::make_shared<View>(Rect{0, 0, 10, 10});
    grandchild->SetAutoresizingMask(View::kAutoresizeWidth);
    child->AddSubview(grandchild);
    parent.AddSubview(child);
    parent.SetFrame({0, 0, 800, 900});
    EXPECT_EQ(child->Frame(), GetParam().after);
    // The child's own change of size reaches its subviews in turn.
    EXPECT_EQ(grandchild->Frame().width, 10 + GetParam().after.width - GetParam().before.width);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, ViewAutoresizeTest,
    ::testing::Values(AutoresizeCase{"None", View::kAutoresizeNone, {10, 20, 100, 50}, {10, 20, 100, 50}},
                      AutoresizeCase{"FlexibleSize",
                                     View::kAutoresizeWidth | View::kAutoresizeHeight,
                                     {0, 0, 400, 600},
                                     {0, 0, 800, 900}},
                      AutoresizeCase{"StuckToTheBottomRight",
                                     View::kAutoresizeLeftMargin | View::kAutoresizeTopMargin,
                                     {350, 570, 40, 20},
                                     {750, 870, 40, 20}},
                      // Both margins share the change by their lengths: a centred view stays centred.
                      AutoresizeCase{"Centred",
                                     View::kAutoresizeLeftMargin | View::kAutoresizeRightMargin |
                                         View::kAutoresizeTopMargin | View::kAutoresizeBottomMargin,
                                     {150, 250, 100, 100},
                                     {350, 400, 100, 100}},
                      // Margin and width share it by their lengths: 100 of margin, 300 of width.
                      AutoresizeCase{"WidthAndLeftMargin",
                                     View::kAutoresizeLeftMargin | View::kAutoresizeWidth,
                                     {100, 0, 300, 600},
                                     {200, 0, 600, 600}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewAutoresizeDesignTest, AMoveWithoutAChangeOfSizeLeavesTheSubviewsAlone) {
    View parent(Rect{0, 0, 400, 600});
    auto child = std::make_shared<View>(Rect{0, 0, 400, 600});
    child->SetAutoresizingMask(View::kAutoresizeWidth | View::kAutoresizeLeftMargin);
    parent.AddSubview(child);
    parent.SetFrame({50, 70, 400, 600});
    EXPECT_EQ(child->Frame(), (Rect{0, 0, 400, 600}));
}

}  // namespace
