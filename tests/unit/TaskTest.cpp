// Tasks resume through the main loop, and spawned tasks never let a failure escape.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Console.h"
#include "platform/core/Task.h"
#include "platform/sim/SimWorld.h"

namespace {

using namespace std::chrono_literals;
using Platform::Task;
using Platform::TaskCompletionSource;
using Platform::Sim::SimWorld;

Task<int> AwaitAndAddOne(Task<int> inner, std::vector<std::string>& trace) {
    trace.push_back("before await");
    const int value = co_await inner;
    trace.push_back("after await");
    co_return value + 1;
}

TEST(TaskTest, ResumesThroughTheMainLoopNeverInsideTheCompleter) {
    SimWorld world;
    std::vector<std::string> trace;
    TaskCompletionSource<int> source;
    const auto task = AwaitAndAddOne(source.GetTask(), trace);
    EXPECT_EQ(trace, (std::vector<std::string>{"before await"}));

    source.TrySetResult(41);
    trace.push_back("completer returned");
    EXPECT_FALSE(task.IsCompleted());

    world.RunUntilIdle();
    EXPECT_EQ(trace, (std::vector<std::string>{"before await", "completer returned", "after await"}));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 42);
}

TEST(TaskTest, CompletionFromAnotherThreadResumesOnTheMainThread) {
    SimWorld world;
    std::vector<std::string> trace;
    TaskCompletionSource<int> source;
    std::thread::id resumedOn;
    auto probe = [&](Task<int> inner) -> Task<void> {
        co_await inner;
        resumedOn = std::this_thread::get_id();
    };
    const auto task = probe(source.GetTask());
    std::thread other([source]() mutable { source.TrySetResult(1); });
    other.join();
    EXPECT_FALSE(task.IsCompleted());
    world.RunUntilIdle();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(TaskTest, FailurePassesToTheAwaiter) {
    SimWorld world;
    TaskCompletionSource<int> source;
    auto probe = [](Task<int> inner) -> Task<std::string> {
        try {
            co_await inner;
        } catch (const Platform::Error& e) {
            co_return "caught " + e.Message();
        }
        co_return "no failure";
    };
    const auto task = probe(source.GetTask());
    source.TrySetException(std::make_exception_ptr(Platform::Error("broken")));
    world.RunUntilIdle();
    EXPECT_EQ(task.Result(), "caught broken");
}

TEST(TaskTest, CompletesOnlyOnce) {
    TaskCompletionSource<int> source;
    EXPECT_TRUE(source.TrySetResult(1));
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_EQ(source.GetTask().Result(), 1);
}

TEST(TaskTest, ResultOfARunningTaskThrows) {
    TaskCompletionSource<int> source;
    EXPECT_THROW(source.GetTask().Result(), Platform::Error);
}

TEST(TaskTest, DelayWaitsOnTheVirtualClock) {
    SimWorld world;
    bool done = false;
    auto wait = [&]() -> Task<void> {
        co_await Platform::Delay(500ms);
        done = true;
    };
    const auto task = wait();
    world.AdvanceBy(499ms);
    EXPECT_FALSE(done);
    world.AdvanceBy(1ms);
    EXPECT_TRUE(done);
}

TEST(TaskTest, RunOnWorkerAsyncCarriesResultAndFailure) {
    SimWorld world;
    const auto good = Platform::RunOnWorkerAsync([] { return 7; });
    const auto bad = Platform::RunOnWorkerAsync([]() -> int { throw std::runtime_error("worker failed"); });
    world.RunUntilIdle();
    EXPECT_EQ(good.Result(), 7);
    EXPECT_TRUE(bad.IsFaulted());
    EXPECT_THROW(bad.Result(), std::runtime_error);
}

class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::Console::SetSink([this](const std::string& line) { console.push_back(line); });
    }
    void TearDown() override { Platform::Console::SetSink(nullptr); }

    SimWorld world;
    std::vector<std::string> console;
};

TEST_F(SpawnTest, EscapingExceptionGoesToTheConsoleAndTheProcessGoesOn) {
    TaskCompletionSource<int> source;
    auto failing = [](Task<int> inner) -> Task<void> {
        co_await inner;
        throw Platform::Error("page vanished");
    };
    Platform::Spawn(failing(source.GetTask()));
    source.TrySetResult(1);
    world.RunUntilIdle();

    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("page vanished"), std::string::npos);

    bool stillRunning = false;
    world.Loop().Post([&] { stillRunning = true; });
    world.RunUntilIdle();
    EXPECT_TRUE(stillRunning);
}

TEST_F(SpawnTest, FailureBeforeTheFirstAwaitIsReportedToo) {
    auto failing = []() -> Task<void> {
        throw std::runtime_error("at once");
        co_return;
    };
    Platform::Spawn(failing());
    ASSERT_EQ(console.size(), 1u);
    EXPECT_NE(console[0].find("at once"), std::string::npos);
}

TEST_F(SpawnTest, ExceptionOfNoStandardTypeIsReported) {
    auto failing = []() -> Task<void> {
        throw 42;
        co_return;
    };
    Platform::Spawn(failing());
    EXPECT_EQ(console.size(), 1u);
}

TEST_F(SpawnTest, SuccessWritesNothing) {
    Platform::Spawn(Platform::CompletedTask());
    world.RunUntilIdle();
    EXPECT_TRUE(console.empty());
}

}  // namespace
