#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Error.h"

namespace Platform {

namespace detail {

struct Unit {};

template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

// Where a suspended coroutine continues: through the main loop when it was suspended on the main
// thread, on a worker otherwise; never inside the code that completes the task.
void ScheduleResume(std::coroutine_handle<> handle, bool onMainThread);
bool OnMainThread();

template <typename T>
class TaskState {
public:
    void SetValue(Stored<T> value) {
        Finish([&] { value_.emplace(std::move(value)); });
    }
    void SetError(std::exception_ptr error) {
        Finish([&] { error_ = std::move(error); });
    }
    bool TrySetValue(Stored<T> value) {
        return TryFinish([&] { value_.emplace(std::move(value)); });
    }
    bool TrySetError(std::exception_ptr error) {
        return TryFinish([&] { error_ = std::move(error); });
    }

    bool IsDone() const {
        const std::lock_guard lock(mutex_);
        return done_;
    }

    // Runs now when already done, else when done (on the completing thread).
    void OnComplete(std::function<void()> continuation) {
        {
            const std::lock_guard lock(mutex_);
            if (!done_) {
                continuations_.push_back(std::move(continuation));
                return;
            }
        }
        continuation();
    }

    Stored<T>& Value() {
        const std::lock_guard lock(mutex_);
        if (!done_) {
            throw Error("the task has not completed");
        }
        if (error_) {
            std::rethrow_exception(error_);
        }
        return *value_;
    }

    std::exception_ptr ErrorPointer() const {
        const std::lock_guard lock(mutex_);
        return error_;
    }

private:
    template <typename Set>
    bool TryFinish(Set&& set) {
        std::vector<std::function<void()>> continuations;
        {
            const std::lock_guard lock(mutex_);
            if (done_) {
                return false;
            }
            set();
            done_ = true;
            continuations.swap(continuations_);
        }
        for (auto& continuation : continuations) {
            continuation();
        }
        return true;
    }

    template <typename Set>
    void Finish(Set&& set) {
        if (!TryFinish(std::forward<Set>(set))) {
            throw Error("a task can complete only once");
        }
    }

    mutable std::mutex mutex_;
    bool done_ = false;
    std::optional<Stored<T>> value_;
    std::exception_ptr error_;
    std::vector<std::function<void()>> continuations_;
};

template <typename T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;

    bool await_ready() const { return state->IsDone(); }
    void await_suspend(std::coroutine_handle<> handle) {
        const bool onMain = OnMainThread();
        state->OnComplete([handle, onMain] { ScheduleResume(handle, onMain); });
    }
    T await_resume() {
        if constexpr (std::is_void_v<T>) {
            state->Value();
        } else {
            return std::move(state->Value());
        }
    }
};

}  // namespace detail

// An asynchronous operation that starts at once when called (as a hot task does) and may be awaited
// any number of times. A coroutine that awaits it resumes on the thread kind it was suspended on.
template <typename T = void>
class [[nodiscard]] Task {
public:
    using State = detail::TaskState<T>;

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_never final_suspend() noexcept { return {}; }
        void unhandled_exception() { state->SetError(std::current_exception()); }
    };
    struct ValuePromise : PromiseBase {
        void return_value(T value) { this->state->SetValue(std::move(value)); }
    };
    struct VoidPromise : PromiseBase {
        void return_void() { this->state->SetValue(detail::Unit{}); }
    };
    using promise_type = std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise>;

    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool IsCompleted() const { return state_->IsDone(); }
    bool IsFaulted() const { return state_->IsDone() && state_->ErrorPointer() != nullptr; }

    // The result of a completed task; rethrows its failure. Throws Error while it still runs.
    decltype(auto) Result() const {
        if constexpr (std::is_void_v<T>) {
            state_->Value();
        } else {
            return static_cast<const T&>(state_->Value());
        }
    }

    detail::TaskAwaiter<T> operator co_await() const { return detail::TaskAwaiter<T>{state_}; }

    const std::shared_ptr<State>& GetState() const { return state_; }

    static Task FromResult(detail::Stored<T> value) {
        auto state = std::make_shared<State>();
        state->SetValue(std::move(value));
        return Task(state);
    }
    static Task FromError(std::exception_ptr error) {
        auto state = std::make_shared<State>();
        state->SetError(std::move(error));
        return Task(state);
    }

private:
    std::shared_ptr<State> state_;
};

inline Task<void> CompletedTask() {
    return Task<void>::FromResult(detail::Unit{});
}

// The producer side of a task that something outside a coroutine completes (an alert tap, a reply).
template <typename T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<detail::TaskState<T>>()) {}

    Task<T> GetTask() const { return Task<T>(state_); }

    template <typename U = T>
    requires(!std::is_void_v<U>) bool TrySetResult(U value) { return state_->TrySetValue(std::move(value)); }
    template <typename U = T>
    requires std::is_void_v<U>
    bool TrySetResult() { return state_->TrySetValue(detail::Unit{}); }
    bool TrySetException(std::exception_ptr error) { return state_->TrySetError(std::move(error)); }

private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

// Starts without waiting: an exception that escapes the task goes to the console, never further.
template <typename T>
void Spawn(const Task<T>& task);

void ReportEscapedException(std::exception_ptr error);

template <typename T>
void Spawn(const Task<T>& task) {
    const auto state = task.GetState();
    state->OnComplete([state] {
        if (auto error = state->ErrorPointer()) {
            ReportEscapedException(error);
        }
    });
}

// Waits on the main loop's clock.
Task<void> Delay(std::chrono::milliseconds delay);

void RunOnWorker(std::function<void()> work);

// Runs work on a worker and completes with its result or failure.
template <typename Fn>
auto RunOnWorkerAsync(Fn work) -> Task<std::invoke_result_t<Fn>> {
    using R = std::invoke_result_t<Fn>;
    TaskCompletionSource<R> source;
    RunOnWorker([source, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                source.TrySetResult();
            } else {
                source.TrySetResult(work());
            }
        } catch (...) {
            source.TrySetException(std::current_exception());
        }
    });
    return source.GetTask();
}

}  // namespace Platform
