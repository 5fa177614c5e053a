// A view controller's layout pass: the controller places its views first, then every view lays out its
// own subviews with the frame it was given (the camera scanner's overlay depends on it).
#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/SimWorld.h"
#include "platform/ui/ViewController.h"

namespace {

using Platform::Rect;

class SelfLayingView final : public Platform::View {
public:
    void LayoutSubviews() override {
        ++layouts;
        widthSeen = Frame().width;
    }
    int layouts = 0;
    double widthSeen = -1;
};

class PlacingController final : public Platform::ViewController {
public:
    void ViewDidLoad() override { GetView()->AddSubview(overlay); }
    void ViewWillLayoutSubviews() override { overlay->SetFrame(GetView()->Bounds()); }
    std::shared_ptr<SelfLayingView> overlay = std::make_shared<SelfLayingView>();
};

TEST(ViewControllerLayoutTest, ViewsLayOutTheirSubviewsAfterTheControllerPlacedThem) {
    Platform::Sim::SimWorld world;
    const auto controller = std::make_shared<PlacingController>();
    controller->RunLayoutPass();
    EXPECT_EQ(controller->overlay->layouts, 0) << "laid out before the view was loaded";

    controller->GetView()->SetFrame({0, 0, 320, 480});
    controller->RunLayoutPass();
    EXPECT_EQ(controller->overlay->layouts, 1);
    EXPECT_EQ(controller->overlay->widthSeen, 320) << "laid out before the controller placed it";
}

}  // namespace
