// A decode in flight never outlives what it reads: a queued read does not start once its decoder is
// gone, the decoder's destructor waits for a read in progress, and a metadata output replaced by a
// rescan while its frame is read is never reached from the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/media/CaptureSession.h"
#include "platform/media/FrameDecoder.h"
#include "platform/media/MetadataOutput.h"
#include "platform/sim/SimCameraService.h"
#include "platform/sim/SimWorld.h"

namespace {

Platform::VideoFrame SmallFrame() {
    Platform::VideoFrame frame;
    frame.width = 8;
    frame.height = 8;
    frame.luma.assign(64, 200);
    return frame;
}

TEST(FrameDecoderLifetimeTest, QueuedReadNeverStartsOnceTheDecoderIsGone) {
    Platform::Sim::SimWorld world;
    world.HoldWorkers(true);
    int reads = 0;
    int handled = 0;
    auto decoder = std::make_unique<Platform::FrameDecoder>(
        [&](const Platform::VideoFrame&) {
            ++reads;
            return std::vector<Platform::ReadCode>{{"x", {}, "QRCode", true}};
        },
        [&](std::vector<Platform::ReadCode>) { ++handled; });
    ASSERT_TRUE(decoder->Offer(SmallFrame()));
    decoder.reset();
    while (world.RunOneWorker()) {
    }
    world.RunUntilIdle();
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(handled, 0);
}

// The read runs on its own thread; the decoder is destroyed on another while the read waits. The
// read looks, when let go, whether the destructor has already returned: it must not have.
TEST(FrameDecoderLifetimeTest, DestructorWaitsForTheReadInProgress) {
    Platform::Sim::SimWorld world;
    world.HoldWorkers(true);
    std::promise<void> started;
    std::atomic<bool> release = false;
    std::atomic<bool> destroyed = false;
    std::atomic<bool> destroyedDuringRead = false;
    auto decoder = std::make_unique<Platform::FrameDecoder>(
        [&](const Platform::VideoFrame&) {
            started.set_value();
            while (!release) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            destroyedDuringRead = destroyed.load();
            return std::vector<Platform::ReadCode>{};
        },
        [](std::vector<Platform::ReadCode>) {});
    ASSERT_TRUE(decoder->Offer(SmallFrame()));
    std::thread worker([&] { world.RunOneWorker(); });
    started.get_future().wait();
    std::thread destroyer([&] {
        decoder.reset();
        destroyed = true;
    });
    // Time for a destructor that does not wait to return; one that waits passes either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    worker.join();
    destroyer.join();
    EXPECT_FALSE(destroyedDuringRead);
    EXPECT_TRUE(destroyed);
}

// A rescan drops the old session and its output while the output's frame still waits for a worker.
TEST(FrameDecoderLifetimeTest, OutputReplacedWhileItsFrameWaitsIsNeverReached) {
    Platform::Sim::SimWorld world;
    world.HoldWorkers(true);
    auto camera = std::make_shared<Platform::Sim::SimCameraService>();
    camera->SetDevice(
        std::make_shared<Platform::CaptureDevice>("sim", Platform::CaptureDeviceCapabilities{}));
    world.Provide<Platform::CameraService>(camera);
    auto session = std::make_shared<Platform::CaptureSession>();
    session->AddInput(Platform::CaptureDeviceInput::FromDevice(camera->DefaultVideoDevice()));
    auto output = std::make_shared<Platform::MetadataOutput>();
    session->AddOutput(output);
    output->SetMetadataObjectTypes(output->AvailableMetadataObjectTypes());
    session->StartRunning();
    camera->DeliverFrame(SmallFrame());
    ASSERT_EQ(world.PendingWorkers(), 1u);
    const std::weak_ptr<Platform::MetadataOutput> gone = output;
    output.reset();
    session.reset();
    ASSERT_TRUE(gone.expired());
    while (world.RunOneWorker()) {
    }
    world.RunUntilIdle();
}

}  // namespace
