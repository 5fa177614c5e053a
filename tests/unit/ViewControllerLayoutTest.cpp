// A view controller's layout pass: the controller places its views first, then every view lays out its
// own subviews with the frame it was given (the camera scanner's overlay depends on it).
#include <gtest/gtest.h>

#include <memory>

#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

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

// A window that changes size (the desktop window resized) takes every presented screen along: the one
// its root presents, one presented over it, and one presented by a controller on a navigation stack.
TEST(ViewControllerLayoutTest, PresentedScreensKeepCoveringAWindowThatChangesSize) {
    Platform::Sim::SimWorld world;
    const auto content = std::make_shared<Platform::ViewController>();
    const auto navigation = std::make_shared<Platform::NavigationController>(content);
    const auto window = std::make_shared<Platform::Window>(Rect{0, 0, 375, 667});
    window->SetRootViewController(navigation);
    window->MakeKeyAndVisible();
    const auto browser = std::make_shared<Platform::ViewController>();
    const auto overBrowser = std::make_shared<Platform::ViewController>();
    content->PresentViewController(browser, false);
    browser->PresentViewController(overBrowser, false);
    // A screen placed by its own code at another frame is left where it is.
    const auto placed = std::make_shared<Platform::ViewController>();
    overBrowser->PresentViewController(placed, false);
    placed->GetView()->SetFrame({20, 40, 200, 100});

    for (const Platform::Size size : {Platform::Size{1280, 1024}, Platform::Size{240, 320}}) {
        SCOPED_TRACE(size.width);
        window->TransitionToSize(size);
        const Rect whole{0, 0, size.width, size.height};
        EXPECT_EQ(window->Bounds(), whole);
        EXPECT_EQ(browser->GetView()->Frame(), whole);
        EXPECT_EQ(overBrowser->GetView()->Frame(), whole);
        EXPECT_EQ(placed->GetView()->Frame(), (Rect{20, 40, 200, 100}));
    }
    Platform::Application::Shared().SetKeyWindow(nullptr);
}

}  // namespace
