// Handler lists changed from several threads while raised.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Event.h"

namespace {

using Platform::Event;

TEST(EventTest, RaiseCallsHandlersInOrderWithTheArguments) {
    Event<int, const std::string&> event;
    std::vector<std::string> calls;
    event.Add([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    event.Add([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    event.Raise(1, "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x"}));
}

TEST(EventTest, RemoveByKeyRemovesTheLastMatchingHandler) {
    Event<> event;
    std::vector<std::string> calls;
    const int owner = 0;
    const int other = 0;
    event.Add([&] { calls.push_back("first"); }, &owner);
    event.Add([&] { calls.push_back("other"); }, &other);
    event.Add([&] { calls.push_back("second"); }, &owner);

    event.Remove(&owner);
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "other"}));

    calls.clear();
    event.Remove(&owner);
    event.Remove(&owner);  // nothing left with this key
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"other"}));
}

TEST(EventTest, HandlersWithoutAKeyCannotBeRemoved) {
    Event<> event;
    int calls = 0;
    event.Add([&] { ++calls; });
    event.Remove(nullptr);
    event.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, HandlerMayRemoveItselfWhileRaised) {
    Event<> event;
    int calls = 0;
    const int key = 0;
    event.Add(
        [&] {
            ++calls;
            event.Remove(&key);
        },
        &key);
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, ConcurrentAddAndRemoveLoseNoHandler) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 400;
    Event<> event;
    std::atomic<int> calls{0};
    std::atomic<int> emptyHandlers{0};
    std::vector<int> keys(kThreads * kPerThread);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const int* key = &keys[static_cast<std::size_t>(t * kPerThread + i)];
                event.Add([&] { ++calls; }, key);
                // Every other handler is removed again, interleaved with the others' changes.
                if (i % 2 == 1) {
                    event.Remove(key);
                }
                try {
                    event.Raise();
                } catch (const std::bad_function_call&) {
                    ++emptyHandlers;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(emptyHandlers.load(), 0);
    EXPECT_EQ(event.Count(), static_cast<std::size_t>(kThreads * kPerThread / 2));
    calls = 0;
    // Every handler that is left is a real one, not one emptied by a retried change.
    EXPECT_NO_THROW(event.Raise());
    EXPECT_EQ(calls.load(), kThreads * kPerThread / 2);
}

}  // namespace
