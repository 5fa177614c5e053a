// The camera preview layer: where its gravity puts the picture in its bounds, and how frames from a
// streaming thread reach the main loop (the newest one, a burst announced once).
#include <gtest/gtest.h>

#include <thread>

#include "platform/media/PreviewLayer.h"
#include "platform/sim/SimWorld.h"

namespace {

using Platform::PreviewLayer;
using Platform::Rect;
using Platform::Size;

struct GravityCase {
    const char* name;
    std::string gravity;
    Size picture;
    Rect expected;
};

TEST(PreviewLayerTest, GravityPlacesThePictureInTheBounds) {
    // A portrait layer of 300 x 600 at an offset: the rectangle is in the layer's own bounds.
    const std::vector<GravityCase> cases = {
        {"fill, landscape picture: cut at the sides",
         PreviewLayer::kGravityAspectFill,
         {400, 300},
         {-250, 0, 800, 600}},
        {"fill, tall picture: cut at top and bottom",
         PreviewLayer::kGravityAspectFill,
         {100, 400},
         {0, -300, 300, 1200}},
        {"aspect, landscape picture: bands above and below",
         PreviewLayer::kGravityAspect,
         {400, 300},
         {0, 187.5, 300, 225}},
        {"aspect, tall picture: bands at the sides",
         PreviewLayer::kGravityAspect,
         {100, 400},
         {75, 0, 150, 600}},
        {"resize: stretched", PreviewLayer::kGravityResize, {400, 300}, {0, 0, 300, 600}},
        {"unknown gravity: aspect", "sideways", {400, 300}, {0, 187.5, 300, 225}},
        {"empty picture", PreviewLayer::kGravityAspectFill, {0, 300}, {}},
    };
    for (const auto& c : cases) {
        PreviewLayer layer;
        layer.SetFrame({20, 40, 300, 600});
        layer.SetVideoGravity(c.gravity);
        EXPECT_EQ(layer.VideoRect(c.picture), c.expected) << c.name;
    }
}

TEST(PreviewLayerTest, PlainLayerShowsTheWholePicture) {
    EXPECT_EQ(PreviewLayer().VideoGravity(), PreviewLayer::kGravityAspect);
}

// A camera thread delivers a burst while the main loop is busy: one redraw is asked for and it finds
// the newest frame; the next frame asks again.
TEST(PreviewLayerTest, BurstOfFramesFromTheCameraThreadRedrawsOnceWithTheNewest) {
    Platform::Sim::SimWorld world;
    const auto layer = std::make_shared<PreviewLayer>();
    int redraws = 0;
    int drawnWidth = 0;
    layer->FrameChanged.Add([&] {
        ++redraws;
        drawnWidth = layer->LatestFrame()->width;
    });

    std::thread camera([&] {
        for (int width = 1; width <= 500; ++width) {
            layer->ConsumeFrame(Platform::VideoFrame{width, 1, std::vector<std::uint8_t>(1, 0)});
        }
    });
    camera.join();
    EXPECT_EQ(redraws, 0) << "raised on the camera thread";
    world.RunUntilIdle();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(drawnWidth, 500);

    std::thread([&] { layer->ConsumeFrame(Platform::VideoFrame{501, 1, {}}); }).join();
    world.RunUntilIdle();
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(drawnWidth, 501);
}

}  // namespace
