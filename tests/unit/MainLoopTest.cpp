// The simulated main loop: ordering of posted work and timers on the virtual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/SimWorld.h"

namespace {

using namespace std::chrono_literals;
using Platform::Sim::SimWorld;

TEST(MainLoopTest, PostedWorkRunsInOrderAndNeverInsideThePoster) {
    SimWorld world;
    std::vector<int> order;
    world.Loop().Post([&] {
        order.push_back(1);
        // Posted from inside running work, so it has to wait until the outer callback returns: 3
        // comes after 2. The single run below must also pick up work added while it drains.
        world.Loop().Post([&] { order.push_back(3); });
        order.push_back(2);
    });
    EXPECT_TRUE(order.empty());
    world.RunUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainLoopTest, EqualDeadlinesFireInRegistrationOrder) {
    SimWorld world;
    std::vector<std::string> fired;
    world.Loop().PostAfter(10ms, [&] { fired.push_back("a"); });
    world.AdvanceBy(5ms);
    // Registered later with a shorter delay, due at the same instant.
    world.Loop().PostAfter(5ms, [&] { fired.push_back("b"); });
    world.Loop().PostAfter(5ms, [&] { fired.push_back("c"); });
    // Registered last but due at 5 + 4 = 9 ms, ahead of the three timers due at 10 ms, so the
    // deadline counts before the registration order.
    world.Loop().PostAfter(4ms, [&] { fired.push_back("early"); });
    world.AdvanceBy(5ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "a", "b", "c"}));
}

TEST(MainLoopTest, TimersWaitForTheClock) {
    SimWorld world;
    int fired = 0;
    const auto timer = world.Loop().PostAfter(60s, [&] { ++fired; });
    // Running until idle must not move the virtual clock, or the timer would fire here.
    world.RunUntilIdle();
    world.AdvanceBy(59s);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->IsValid());
    // Brings the clock to exactly 60 s: a timer is due at its deadline, not after it.
    world.AdvanceBy(1s);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->IsValid()) << "a fired one-shot timer is no longer valid";
    EXPECT_EQ(world.Loop().Now(), 60s);
    world.AdvanceBy(120s);
    EXPECT_EQ(fired, 1);
}

TEST(MainLoopTest, RepeatingTimerFiresOncePerIntervalUntilInvalidated) {
    SimWorld world;
    std::vector<std::chrono::milliseconds> at;
    // Records the clock as seen by the callback. Though the clock is advanced by 180 s in one
    // call, each tick must read its own deadline, not the end of the advance.
    const auto timer = world.Loop().StartRepeating(60s, [&] { at.push_back(world.Loop().Now()); });
    world.AdvanceBy(180s);
    EXPECT_EQ(at, (std::vector<std::chrono::milliseconds>{60s, 120s, 180s}));
    timer->Invalidate();
    world.AdvanceBy(600s);
    EXPECT_EQ(at.size(), 3u);
    EXPECT_EQ(world.Clock().PendingTimers(), 0u);
}

TEST(MainLoopTest, TimerInvalidatedFromItsOwnCallbackStops) {
    SimWorld world;
    int fired = 0;
    // Declared before it is assigned because the callback captures it by reference and reads it
    // when it fires, by which time the assignment is done.
    std::shared_ptr<Platform::Timer> timer;
    timer = world.Loop().StartRepeating(1s, [&] {
        if (++fired == 2) {
            timer->Invalidate();
        }
    });
    world.AdvanceBy(10s);
    EXPECT_EQ(fired, 2);
}

TEST(MainLoopTest, InvalidatedOneShotNeverFires) {
    SimWorld world;
    bool fired = false;
    const auto timer = world.Loop().PostAfter(1s, [&] { fired = true; });
    timer->Invalidate();
    world.AdvanceBy(2s);
    EXPECT_FALSE(fired);
    // The clock still covers the full advance when the cancelled timer leaves nothing to fire.
    EXPECT_EQ(world.Loop().Now(), 2s);
}

TEST(MainLoopTest, WorkPostedByATimerRunsBeforeTheNextDeadline) {
    SimWorld world;
    std::vector<std::string> order;
    world.Loop().PostAfter(1s, [&] {
        order.push_back("timer 1");
        world.Loop().Post([&] { order.push_back("posted"); });
        // Counted from the firing at 1 s, not from the 3 s the advance ends at, so it is due at
        // 1.5 s and precedes the timer at 2 s.
        world.Loop().PostAfter(500ms, [&] { order.push_back("chained"); });
    });
    world.Loop().PostAfter(2s, [&] { order.push_back("timer 2"); });
    world.AdvanceBy(3s);
    EXPECT_EQ(order, (std::vector<std::string>{"timer 1", "posted", "chained", "timer 2"}));
}

TEST(MainLoopTest, WorkerWorkRunsWhenTheLoopIsIdleUnlessHeld) {
    SimWorld world;
    std::vector<std::string> order;
    // Held work stays queued even though it was submitted before the main-loop work; releasing the
    // hold and running again lets it through.
    world.HoldWorkers(true);
    Platform::RunOnWorker([&] { order.push_back("worker"); });
    world.Loop().Post([&] { order.push_back("main"); });
    world.RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"main"}));
    EXPECT_EQ(world.PendingWorkers(), 1u);
    world.HoldWorkers(false);
    world.RunUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"main", "worker"}));
}

TEST(MainLoopTest, WorkerWorkQueuedFromOtherThreadsIsNeitherLostNorTorn) {
    SimWorld world;
    world.HoldWorkers(true);
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    int ran = 0;
    {
        // Destroying the jthreads at the end of this scope joins them, so the final drain starts
        // with all 2000 items queued.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < kEach; ++i) {
                    Platform::RunOnWorker([] {});
                }
            });
        }
        // Drain while the other threads are still queueing.
        while (ran < kThreads * kEach / 2) {
            // False means the queue was empty at that moment, so the loop tries again. Half the
            // total, 1000, is certain to be reached because the threads queue 2000. The count is
            // touched by this thread alone and needs no lock.
            ran += world.RunOneWorker() ? 1 : 0;
        }
    }
    while (world.RunOneWorker()) {
        ++ran;
    }
    EXPECT_EQ(ran, kThreads * kEach);
    EXPECT_EQ(world.PendingWorkers(), 0u);
}

}  // namespace
