// The hand-over of camera frames from a streaming thread to the main loop: only the newest frame is
// kept, the reader is woken once per waiting frame, and no frame is lost behind a missed wake-up.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/media/LatestFrameSlot.h"

namespace {

using Platform::LatestFrameSlot;

// A frame that carries its sequence number as its width.
LatestFrameSlot::Frame Numbered(int number) {
    auto frame = std::make_shared<Platform::VideoFrame>();
    frame->width = number;
    frame->height = 1;
    return frame;
}

TEST(LatestFrameSlotTest, KeepsTheNewestAndWakesOncePerWait) {
    LatestFrameSlot slot;
    EXPECT_EQ(slot.Take(), nullptr);
    EXPECT_EQ(slot.Newest(), nullptr);
    EXPECT_FALSE(slot.Put(nullptr));

    EXPECT_TRUE(slot.Put(Numbered(1)));
    EXPECT_FALSE(slot.Put(Numbered(2))) << "a second wake-up while one is pending";
    EXPECT_FALSE(slot.Put(Numbered(3)));
    EXPECT_EQ(slot.Replaced(), 2);
    const auto taken = slot.Take();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->width, 3) << "an older frame was handed over";
    EXPECT_EQ(slot.Take(), nullptr) << "the same frame handed over twice";
    EXPECT_EQ(slot.Newest()->width, 3);

    EXPECT_TRUE(slot.Put(Numbered(4))) << "no wake-up after the reader took the last frame";
    EXPECT_EQ(slot.Take()->width, 4);
}

// The camera thread puts frames as fast as it can while this thread reads them as the main loop
// would: every wake-up finds a frame, frames only ever get newer, and the last one always arrives.
TEST(LatestFrameSlotTest, StreamingThreadHandsTheNewestFrameToTheReader) {
    constexpr int kFrames = 20000;
    LatestFrameSlot slot;
    std::mutex mutex;
    std::condition_variable woken;
    int wakeUps = 0;

    std::thread camera([&] {
        for (int number = 1; number <= kFrames; ++number) {
            if (slot.Put(Numbered(number))) {
                const std::lock_guard lock(mutex);
                ++wakeUps;
                woken.notify_one();
            }
        }
    });

    int handled = 0;
    int last = 0;
    int taken = 0;
    bool orderKept = true;
    bool everyWakeFoundAFrame = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (last < kFrames) {
        std::unique_lock lock(mutex);
        if (!woken.wait_until(lock, deadline, [&] { return wakeUps > handled; })) {
            break;
        }
        ++handled;
        lock.unlock();
        const auto frame = slot.Take();
        if (!frame) {
            everyWakeFoundAFrame = false;
            continue;
        }
        ++taken;
        orderKept = orderKept && frame->width > last;
        last = frame->width;
    }
    camera.join();

    EXPECT_EQ(last, kFrames) << "the newest frame never reached the reader";
    EXPECT_TRUE(orderKept) << "an older frame came after a newer one";
    EXPECT_TRUE(everyWakeFoundAFrame);
    EXPECT_EQ(taken + slot.Replaced(), kFrames) << "frames neither shown nor counted as replaced";
    EXPECT_EQ(slot.Take(), nullptr);
}

}  // namespace
