// The scan overlay views: frames and font sizes scaled from the 375 x 667 design to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Console.h"
#include "platform/sim/SimWorld.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "scanning/BCCameraLayer.h"
#include "services/AppSettings.h"
#include "shell/AppDelegate.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;
using Platform::Rect;

// Orientations 1 and 2 are upright, 3 and 4 are landscape, and 0 is neither, which makes the
// helpers below take different branches for it.
struct OverlayCase {
    const char* name;
    double width;
    double height;
    int orientation;
};

class ScanOverlayTest : public ::testing::TestWithParam<OverlayCase> {
protected:
    // The world is a member, so it already exists when this body runs and can take the
    // orientation. The window is set here because the views are given no size of their own: their
    // frames and fonts are scaled from it.
    ScanOverlayTest() {
        const auto& c = GetParam();
        AppDelegate::Window = std::make_shared<Platform::Window>(Rect{0, 0, c.width, c.height});
        world.SetOrientation(c.orientation);
    }
    // Runs before the world is destroyed. The sink is taken out because a test's sink writes into
    // a local vector of that test, and the static window is dropped so that it does not reach the
    // next test.
    ~ScanOverlayTest() override {
        Platform::Console::SetSink({});
        AppDelegate::Window.reset();
    }

    double Sw(double v) const { return v / 375 * GetParam().width; }
    double Sh(double v) const { return v / 667 * GetParam().height; }
    bool Landscape() const { return GetParam().orientation == 3 || GetParam().orientation == 4; }
    bool Portrait() const { return GetParam().orientation == 1 || GetParam().orientation == 2; }
    // In landscape the scales swap axes: the button's width follows the window's height and its
    // height the window's width. On 667 x 375 that gives about 84 by 44, with its top at about
    // 304. On the upright design window the frame is {15, 587, 100, 40}.
    Rect ExpectedClose() const {
        const double h = GetParam().height;
        return Landscape() ? Rect{Sw(15), h - Sw(40), Sh(150), Sw(25)}
                           : Rect{Sw(15), h - Sh(80), Sw(100), Sh(40)};
    }
    // Mirrors the close button: same size and height, with the margin kept on the right. On the
    // design window x is 375 - (100 + 15) = 260, so the right edge ends at 360.
    Rect ExpectedTorch() const {
        const auto close = ExpectedClose();
        return {GetParam().width - (close.width + Sw(15)), close.y, close.width, close.height};
    }
    // Portrait: the width's scale; otherwise the height's.
    double ExpectedFont(double v) const {
        // Orientation 0 takes the height's branch here, although ExpectedClose treats it as
        // upright: on 375 x 667 a 14 becomes about 24.9. Some sizes are compared exactly, so the
        // order of division and multiplication matters, as rounding may differ in the last bit.
        return Portrait() ? v * (GetParam().width / 375) : v / 375 * GetParam().height;
    }
    // Each text at most three quarters of its box's height: only a window far wider than a phone's shape
    // meets that limit.
    double ExpectedTitleFont() const { return std::min(ExpectedFont(14), 0.75 * Sh(90)); }
    // On 1920 x 1080 the width's scale asks for 76.8, but the button is about 64.8 high, so the
    // size is held to about 48.6. The title's 71.7 stays below its own limit of about 109.3.
    double ExpectedButtonFont() const { return std::min(ExpectedFont(15), 0.75 * Sh(40)); }

    Platform::Sim::SimWorld world;
};

TEST_P(ScanOverlayTest, CameraLayerLaysOutItsStripBarAndButtons) {
    BCCameraLayer layer;
    layer.LayoutIfNeeded();
    const double w = GetParam().width;
    const double h = GetParam().height;
    // The camera layer's strip stays sh(90) high in every orientation.
    EXPECT_EQ(layer.TitleLabel->Frame(), (Rect{0, 0, w, Sh(90)}));
    // The bar is centred by its middle, not its top: on the design window it starts at 333.5 - 1.5
    // = 332.
    EXPECT_EQ(layer.Bar->Frame(), (Rect{0, h * 0.5 - Sh(3) * 0.5, w, Sh(3)}));
    EXPECT_EQ(layer.CloseButton->Frame(), ExpectedClose());
    EXPECT_EQ(layer.TorchButton->Frame(), ExpectedTorch());
    EXPECT_EQ(layer.Orientation, GetParam().orientation);
    EXPECT_TRUE(layer.CloseButton->AnswersEscape());
    EXPECT_FALSE(layer.TorchButton->AnswersEscape());
}

TEST_P(ScanOverlayTest, CameraLayerBuildsItsViewsInStackingOrder) {
    // No layout is asked for here: the subviews, their colours and their fonts have to be there
    // once the layer is constructed.
    BCCameraLayer layer;
    const std::vector<std::shared_ptr<Platform::View>> expected = {layer.TitleLabel, layer.Bar,
                                                                   layer.CloseButton, layer.TorchButton};
    // Shared pointers compare by identity, so these must be the very views the layer's fields
    // hold, in this order and with no further subview between or after them.
    EXPECT_EQ(layer.Subviews(), expected);
    EXPECT_EQ(layer.TitleLabel->Text(), Texts::ScanTitleText);
    EXPECT_EQ(layer.TitleLabel->TextColor(), AppSettings::RedColor);
    EXPECT_EQ(layer.TitleLabel->BackgroundColor(), AppSettings::GrayColor);
    EXPECT_EQ(layer.TitleLabel->Alignment(), Platform::TextAlignment::Center);
    EXPECT_EQ(layer.TitleLabel->GetFont(), (Platform::Font{Texts::ScanOverlayFontName, ExpectedTitleFont()}));
    EXPECT_EQ(layer.Bar->BackgroundColor(), AppSettings::RedColor);
    EXPECT_TRUE(layer.Bar->Text().empty());
    for (const auto& [button, title] : {std::pair{layer.CloseButton, Texts::ScanCloseTitle},
                                        std::pair{layer.TorchButton, Texts::ScanTorchTitle}}) {
        EXPECT_EQ(button->Title(), title);
        EXPECT_EQ(button->TitleColor(), AppSettings::RedColor);
        EXPECT_EQ(button->BackgroundColor(), AppSettings::GrayColor);
        EXPECT_EQ(button->GetFont(), (Platform::Font{Texts::ScanOverlayFontName, ExpectedButtonFont()}));
    }
}

TEST_P(ScanOverlayTest, CameraLayerScalingWritesItsConsoleLines) {
    std::vector<std::string> lines;
    Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
    BCCameraLayer layer;
    // Lines written while the layer was built are thrown away, so the count below covers just the
    // three scaling calls.
    lines.clear();
    EXPECT_DOUBLE_EQ(layer.ScaleWidth(30), Sw(30));
    EXPECT_DOUBLE_EQ(layer.ScaleHeight(30), Sh(30));
    EXPECT_DOUBLE_EQ(layer.ScaleFont(30), ExpectedFont(30));
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the line begins with the prefix.
    EXPECT_EQ(lines[0].rfind(Texts::ScaleWidthLogPrefix, 0), 0u);
    EXPECT_EQ(lines[1].rfind(Texts::ScaleHeightLogPrefix, 0), 0u);
    EXPECT_EQ(lines[2].rfind(Texts::ScaleFontLogPrefix, 0), 0u);
}

TEST_P(ScanOverlayTest, ContainerOverlayUsesTheTallerStripInLandscapeAndKeepsItsButtonsAside) {
    Views::TessrinWkController container;
    // The view is asked for before the overlay is made, because the title goes into it. The sink
    // is set afterwards, so what loading the view may write does not count.
    container.GetView();
    std::vector<std::string> lines;
    Platform::Console::SetSink([&](const std::string& line) { lines.push_back(line); });
    container.CreateScanOverlay();
    container.LayoutScanOverlay();
    EXPECT_TRUE(lines.empty()) << "the container's scaling writes nothing";

    EXPECT_EQ(container.ScanTitleLabel->Superview(), container.GetView().get());
    // Behind the page, where a short window would show it above the page, until a picker takes it.
    EXPECT_TRUE(container.ScanTitleLabel->Hidden());
    EXPECT_TRUE(container.ScanCloseButton->AnswersEscape());
    EXPECT_FALSE(container.ScanTorchButton->AnswersEscape());
    // The buttons have frames and fonts but no parent yet, unlike the title, which is already in
    // the container's view and hidden.
    EXPECT_EQ(container.ScanCloseButton->Superview(), nullptr);
    EXPECT_EQ(container.ScanTorchButton->Superview(), nullptr);
    // The strip is the one frame that differs from the camera layer's in landscape: on 667 x 375
    // it is about 56 high instead of 51.
    EXPECT_EQ(container.ScanTitleLabel->Frame(), (Rect{0, 0, GetParam().width, Sh(Landscape() ? 100 : 90)}));
    EXPECT_EQ(container.ScanCloseButton->Frame(), ExpectedClose());
    EXPECT_EQ(container.ScanTorchButton->Frame(), ExpectedTorch());
    EXPECT_EQ(container.ScanTitleLabel->GetFont().size, ExpectedTitleFont());
    EXPECT_EQ(container.ScanCloseButton->GetFont().size, ExpectedButtonFont());
    EXPECT_EQ(container.Orientation, GetParam().orientation);
    // This scale follows the width in every orientation, unlike ScaleFont: 25 on a window 667 wide
    // is about 44.5.
    EXPECT_DOUBLE_EQ(Views::TessrinWkController::ScaleFontWidth(25), 25 / 375.0 * GetParam().width);
}

// The case names become part of the test names, where GoogleTest takes letters, digits and
// underscores, so they are written without spaces.
INSTANTIATE_TEST_SUITE_P(Windows, ScanOverlayTest,
                         ::testing::Values(OverlayCase{"DesignPortrait", 375, 667, 1},
                                           OverlayCase{"DesignUpsideDown", 375, 667, 2},
                                           OverlayCase{"PhoneLandscape", 667, 375, 3},
                                           OverlayCase{"PhoneLandscapeLeft", 667, 375, 4},
                                           OverlayCase{"DesignUnknown", 375, 667, 0},
                                           OverlayCase{"LargePortrait", 414, 896, 1},
                                           OverlayCase{"TabletLandscape", 1024, 768, 3},
                                           OverlayCase{"TabletPortrait", 768, 1024, 1},
                                           OverlayCase{"SmallDesktopWindow", 360, 640, 1},
                                           OverlayCase{"WideDesktopWindow", 1920, 1080, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every text keeps the width's (or in landscape the height's) scale wherever it fits its box; on a wide
// window only the buttons' titles are held to their buttons, and the title keeps its size.
TEST(ScanOverlayFontTest, EachTextIsHeldToItsOwnBoxOnly) {
    // The expected sizes are spelled out per window instead of coming from the fixture's helpers.
    // On 2560 x 400 both limits apply: the title would be about 95.6 but is held to 40.5, and a
    // button's 102.4 is held to 18.
    const struct {
        const char* name;
        double width;
        double height;
        int orientation;
        double title;
        double button;
    } cases[] = {
        {"design", 375, 667, 1, 14, 15},
        {"large phone", 414, 896, 1, 14 * (414 / 375.0), 15 * (414 / 375.0)},
        {"phone landscape", 667, 375, 3, 14 / 375.0 * 375, 15 / 375.0 * 375},
        {"tablet portrait", 768, 1024, 1, 14 * (768 / 375.0), 15 * (768 / 375.0)},
        {"tablet landscape", 1024, 768, 4, 14 / 375.0 * 768, 15 / 375.0 * 768},
        // The title's strip is 97 pixels high, so its 48 pixels fit; "Close" at 51 would not fit 43.
        {"wide desktop", 1280, 720, 1, 14 * (1280 / 375.0), 0.75 * (40 / 667.0 * 720)},
        {"very wide desktop", 2560, 400, 1, 0.75 * (90 / 667.0 * 400), 0.75 * (40 / 667.0 * 400)},
    };
    for (const auto& c : cases) {
        // Adds the case's name to a failure message, since the loop runs every window through the
        // same checks.
        SCOPED_TRACE(c.name);
        Platform::Sim::SimWorld world;
        world.SetOrientation(c.orientation);
        AppDelegate::Window = std::make_shared<Platform::Window>(Rect{0, 0, c.width, c.height});
        BCCameraLayer layer;
        Views::TessrinWkController container;
        container.GetView();
        // LayoutScanOverlay is not called, so the font sizes have to be set when the overlay is
        // created.
        container.CreateScanOverlay();
        for (const auto& title : {layer.TitleLabel, container.ScanTitleLabel}) {
            EXPECT_DOUBLE_EQ(title->GetFont().size, c.title);
        }
        for (const auto& button :
             {layer.CloseButton, layer.TorchButton, container.ScanCloseButton, container.ScanTorchButton}) {
            EXPECT_DOUBLE_EQ(button->GetFont().size, c.button);
        }
        // There is no fixture to clean up here, so the static window is dropped by hand before
        // this round's world goes away.
        AppDelegate::Window.reset();
    }
}

TEST(ScanOverlayDesignTest, OnTheDesignWindowEveryScaledValueIsItsDesignValue) {
    Platform::Sim::SimWorld world;
    // Orientation 1 matters for ScaleFont: in landscape it would scale by the height, and 14 would
    // become about 24.9 on this window.
    world.SetOrientation(1);
    AppDelegate::Window = std::make_shared<Platform::Window>(Rect{0, 0, 375, 667});
    Views::TessrinWkController container;
    for (const double v : {3.0, 14.0, 15.0, 40.0, 150.0}) {
        // Dividing by 375 and multiplying by it again may be off in the last bit, which the
        // tolerance of EXPECT_DOUBLE_EQ allows for.
        EXPECT_DOUBLE_EQ(container.ScaleFont(v), v);
        EXPECT_DOUBLE_EQ(Views::TessrinWkController::ScaleWidth(v), v);
        EXPECT_DOUBLE_EQ(Views::TessrinWkController::ScaleHeight(v), v);
    }
    AppDelegate::Window.reset();
}

}  // namespace
