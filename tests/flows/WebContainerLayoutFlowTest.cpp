// The web container's layout pass and launch-image choice on windows of several sizes and orientations.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/SimWorld.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "scanning/BCCameraLayer.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/support/OwnProcess.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Rect;
using Platform::Sim::SimOptions;
using Platform::Sim::SimWorld;
using Views::TessrinWkController;

// One window to lay out. The size is given as already turned, so the tests compute their expected
// frames straight from it without swapping the sides. Orientations 1 and 2 count as portrait, 3
// and 4 as landscape, and 0 as neither.
struct LayoutCase {
    const char* name;
    double width;   // window width in this orientation
    double height;  // window height in this orientation
    int orientation;
};

class WebContainerLayoutTest : public ::testing::TestWithParam<LayoutCase> {
protected:
    // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
    WebContainerLayoutTest()
        : world(SimOptions{.windowWidth = GetParam().width, .windowHeight = GetParam().height}) {}

    // The orientation is set before Main so that the first layout already sees it, and LayoutNow
    // forces a pass so that the frames are settled when the test reads them. The cast pointer is a
    // temporary: the returned reference relies on the application keeping its delegate.
    TessrinWkController& Launch() {
        world.SetOrientation(GetParam().orientation);
        Program::Main(0, nullptr);
        world.RunUntilIdle();
        AppDelegate::Window->LayoutNow();
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }

    SimWorld world;
};

TEST_P(WebContainerLayoutTest, FramesFollowTheWindowAndTheOrientation) {
    const auto& c = GetParam();
    auto& container = Launch();
    const double w = c.width;
    const double h = c.height;
    // Lengths are written for a 375 by 667 window and scaled per axis. At 375 by 667 both lambdas
    // give v back; at a width of 768, sw(15) is 30.72.
    const auto sw = [&](double v) { return v / 375 * w; };
    const auto sh = [&](double v) { return v / 667 * h; };

    // The web view starts 20 below the top and is 20 shorter than the window, so its lower edge
    // still meets the window's. The overlay covers the full window, and the status label takes the
    // bottom fifth: at a height of 667 it starts at 533.6 and is 133.4 high.
    EXPECT_EQ(TessrinWkController::SharedWebView->Frame(), (Rect{0, 20, w, h - 20}));
    EXPECT_EQ(TessrinWkController::LaunchOverlay->Frame(), (Rect{0, 0, w, h}));
    EXPECT_EQ(container.StatusLabel->Frame(), (Rect{0, h / 5 * 4, w, h / 5}));
    EXPECT_EQ(container.Orientation, c.orientation);

    // Orientation 0 is not landscape here, so it gets the portrait geometry, while its title font
    // below follows the height.
    const bool landscape = c.orientation == 3 || c.orientation == 4;
    // The landscape form crosses the axes: the vertical offset and height scale with the width,
    // the button's width with the height. At 667 by 375 this gives x 26.68, y 303.85, width 84.33
    // and height 44.47.
    const Rect close =
        landscape ? Rect{sw(15), h - sw(40), sh(150), sw(25)} : Rect{sw(15), h - sh(80), sw(100), sh(40)};
    EXPECT_EQ(container.ScanTitleLabel->Frame(), (Rect{0, 0, w, sh(landscape ? 100 : 90)}));
    EXPECT_EQ(container.ScanCloseButton->Frame(), close);
    // The torch button mirrors the close button, with the same right margin as the other has on
    // the left. At 375 by 667 its x is 375 - (100 + 15) = 260.
    EXPECT_EQ(container.ScanTorchButton->Frame(),
              (Rect{w - (close.width + sw(15)), close.y, close.width, close.height}));

    // Fonts: portrait scales with the width, anything else (orientation 0 too) with the height.
    const bool portrait = c.orientation == 1 || c.orientation == 2;
    // At 768 by 1024 in orientation 2 the size is 28.672, from the width. At 375 by 667 in
    // orientation 0 it is about 24.9, from the height.
    const double font14 = 14 / 375.0 * (portrait ? w : h);
    EXPECT_DOUBLE_EQ(container.ScanTitleLabel->GetFont().size, font14);
    EXPECT_EQ(container.ScanTitleLabel->GetFont().name, Texts::ScanOverlayFontName);
    // The status label's font follows the width in every orientation, unlike the title's.
    EXPECT_DOUBLE_EQ(container.StatusLabel->GetFont().size, 25 / 375.0 * w);
}

TEST_P(WebContainerLayoutTest, CameraOverlayAndPreviewFollowTheViewWhenPresent) {
    auto& container = Launch();
    // The camera layers are put in by hand after launch, and the layout hook is then called
    // directly, so this pass runs with both of them present.
    container.CameraOverlay = std::make_shared<BCCameraLayer>();
    container.PreviewLayer = std::make_shared<Platform::PreviewLayer>();
    container.ViewWillLayoutSubviews();
    EXPECT_EQ(container.CameraOverlay->Frame(), container.GetView()->Bounds());
    EXPECT_EQ(container.PreviewLayer->Frame(), container.CameraOverlay->Bounds());
    const int orientation = GetParam().orientation;
    // Values 1 to 4 reach the preview unchanged; orientation 0 has no video counterpart and falls
    // back to 1.
    EXPECT_EQ(container.PreviewLayer->VideoOrientation(),
              orientation >= 1 && orientation <= 4 ? orientation : 1);
}

// The last argument turns each name into the test's suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Windows, WebContainerLayoutTest,
    ::testing::Values(LayoutCase{"PhonePortrait", 375, 667, 1}, LayoutCase{"PhoneLandscape", 667, 375, 3},
                      LayoutCase{"PhoneLandscapeLeft", 667, 375, 4}, LayoutCase{"PhoneUnknown", 375, 667, 0},
                      LayoutCase{"TabletPortrait", 768, 1024, 2}, LayoutCase{"TabletLandscape", 1024, 768, 3},
                      LayoutCase{"TabletUnknown", 768, 1024, 0}),
    [](const auto& info) { return std::string(info.param.name); });

class WebContainerResizeTest : public ::testing::Test {
protected:
    // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
};

// The screen changes size under the running app (a desktop window resized): the container's views
// take the new size in the layout pass that follows the size transition, as after a rotation.
TEST_F(WebContainerResizeTest, ContainerViewsFollowTheScreenToANewSize) {
    SimWorld world(SimOptions{.windowWidth = 375, .windowHeight = 667});
    world.SetOrientation(1);
    Program::Main(0, nullptr);
    world.RunUntilIdle();
    auto& container = *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    // The orientation stays 1 for both sizes, even though 1920 by 1080 is wider than tall. The
    // portrait formulas therefore apply throughout: the title is 90 / 667 * 1080, about 145.7,
    // high.
    for (const auto& size : {Platform::Size{1920, 1080}, Platform::Size{360, 640}}) {
        SCOPED_TRACE(size.width);
        const double w = size.width;
        const double h = size.height;
        // What the desktop backend does when its window changes size.
        Platform::Screen::Main().SetBounds({0, 0, w, h});
        // The screen and the status bar get their new values before the transition, because the
        // layout pass it brings has to work from them.
        world.App().SetStatusBarFrame({0, 0, w, 20});
        // No idle run follows, so the layout must be finished by the time this call returns.
        AppDelegate::Window->TransitionToSize(size);
        EXPECT_EQ(AppDelegate::Window->Frame(), (Rect{0, 0, w, h}));
        EXPECT_EQ(TessrinWkController::SharedWebView->Frame(), (Rect{0, 20, w, h - 20}));
        EXPECT_EQ(TessrinWkController::LaunchOverlay->Frame(), (Rect{0, 0, w, h}));
        EXPECT_EQ(container.StatusLabel->Frame(), (Rect{0, h / 5 * 4, w, h / 5}));
        EXPECT_EQ(container.ScanTitleLabel->Frame(), (Rect{0, 0, w, 90 / 667.0 * h}));
        // At 360 by 640 this is x 14.4, y about 563.24, width 96 and height about 38.38.
        const Rect close{15 / 375.0 * w, h - 80 / 667.0 * h, 100 / 375.0 * w, 40 / 667.0 * h};
        EXPECT_EQ(container.ScanCloseButton->Frame(), close);
    }
}

class LaunchImageTest : public ::testing::Test {
protected:
    // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
    TessrinWkController& Launch(SimWorld& world, int orientation) {
        world.SetOrientation(orientation);
        Program::Main(0, nullptr);
        world.RunUntilIdle();
        return *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    }
    // A null image gives an empty name, so a missing image shows up as a failed comparison and not
    // a crash. For a path without a slash, npos + 1 wraps to 0 and the whole path is returned.
    static std::string FileName(const std::shared_ptr<Platform::Image>& image) {
        if (!image) {
            return "";
        }
        const auto& path = image->Path();
        return path.substr(path.find_last_of('/') + 1);
    }
};

TEST_F(LaunchImageTest, FirstPortraitPassLoadsTheImageAndTheNextPassShowsIt) {
    SimWorld world;
    world.SetOrientation(1);
    // The container is built directly, without Program::Main, so that the test itself decides when
    // each update pass happens.
    TessrinWkController container;
    container.GetView();
    // Before the overlay exists the image is loaded all the same.
    TessrinWkController::LaunchOverlay = std::make_shared<Platform::ImageView>();
    // Clearing the image makes the next update a first pass, whatever happened while the view was
    // set up.
    container.PortraitLaunchImage.reset();
    container.UpdateLaunchImage();
    EXPECT_EQ(FileName(container.PortraitLaunchImage), Texts::PortraitLaunchImageName + ".png");
    // The first pass only stores the image. The second finds it stored and hands that same object
    // to the overlay.
    EXPECT_EQ(TessrinWkController::LaunchOverlay->GetImage(), nullptr);
    container.UpdateLaunchImage();
    EXPECT_EQ(TessrinWkController::LaunchOverlay->GetImage(), container.PortraitLaunchImage);
}

TEST_F(LaunchImageTest, PortraitChoiceTakesTheImageOfTheWindowSize) {
    SimWorld world;
    auto& container = Launch(world, 1);
    // Dropping the image held since launch ensures that the one checked below comes from this
    // call.
    container.PortraitLaunchImage.reset();
    container.ChooseLaunchImages();
    // The world is built without options, so this name depends on its default window size.
    EXPECT_EQ(FileName(container.PortraitLaunchImage), "LaunchImage-375x667.png");
}

TEST_F(LaunchImageTest, MissingLaunchImageArrayIsReportedAndLeavesBothImagesUnset) {
    SimWorld world;
    auto& container = Launch(world, 1);
    container.PortraitLaunchImage.reset();
    container.LandscapeLaunchImage.reset();
    // The key is changed only after launch, so the launch itself still runs with the usual one. It
    // is process-wide, which the separate process per test keeps from reaching other tests.
    Texts::LaunchImagesKey = "NoSuchKey";
    container.ChooseLaunchImages();
    EXPECT_EQ(container.PortraitLaunchImage, nullptr);
    EXPECT_EQ(container.LandscapeLaunchImage, nullptr);
    const auto& events = world.Analytics().Events();
    // This has to be an ASSERT, since back() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, Texts::ErrorEvent);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with the prefix.
    EXPECT_EQ(events.back().parameters->at(Texts::ErrorParameter).rfind(Texts::LaunchImageErrorPrefix, 0),
              0u);
}

// The expected value is a bare file name, compared with the part of the image's path after the
// last slash.
struct LandscapeCase {
    const char* name;
    double width, height;
    int orientation;
    const char* expected;
};

class LandscapeLaunchImageTest : public ::testing::TestWithParam<LandscapeCase> {
protected:
    // The app keeps process-wide statics: each test runs in a process of its own, as under ctest.
    void SetUp() override { TESSRIN_IN_OWN_PROCESS(); }
};

TEST_P(LandscapeLaunchImageTest, ChoiceTakesTheNarrowestImageCoveringTheView) {
    const auto& c = GetParam();
    SimWorld world(SimOptions{.windowWidth = c.width, .windowHeight = c.height});
    world.SetOrientation(c.orientation);
    Program::Main(0, nullptr);
    world.RunUntilIdle();
    auto& container = *std::dynamic_pointer_cast<AppDelegate>(world.App().Delegate())->WebContainer;
    container.LandscapeLaunchImage.reset();
    container.ChooseLaunchImages();
    // Stops the test here when no image was chosen, before the pointer is dereferenced.
    ASSERT_NE(container.LandscapeLaunchImage, nullptr);
    const auto& path = container.LandscapeLaunchImage->Path();
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), c.expected);
}

// The Wider row shows that covering is a matter of width: for 1100 by 800, the 1024 image is too
// narrow and the 1334 one is taken, although its height of 750 is less than 800.
INSTANTIATE_TEST_SUITE_P(Views, LandscapeLaunchImageTest,
                         ::testing::Values(LandscapeCase{"Phone", 667, 375, 3, "LaunchImage-667x375.png"},
                                           LandscapeCase{"Tablet", 1024, 768, 4, "LaunchImage-1024x768.png"},
                                           LandscapeCase{"Wider", 1100, 800, 3, "LaunchImage-1334x750.png"},
                                           // Orientation 0 takes the landscape rule, which reads no
                                           // orientation key: the portrait-sized image covers the view.
                                           LandscapeCase{"Unknown", 375, 667, 0, "LaunchImage-375x667.png"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
