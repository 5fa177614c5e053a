#include "platform/core/Task.h"

#include "platform/core/Backend.h"
#include "platform/core/Console.h"
#include "platform/core/MainLoop.h"

namespace Platform::detail {

bool OnMainThread() {
    return MainLoop::IsInstalled() && MainLoop::Current().IsMainThread();
}

void ScheduleResume(std::coroutine_handle<> handle, bool onMainThread) {
    if (!Backend::IsInstalled()) {
        handle.resume();
        return;
    }
    if (onMainThread) {
        MainLoop::Current().Post([handle] { handle.resume(); });
    } else {
        Backend::Current().RunOnWorker([handle] { handle.resume(); });
    }
}

}  // namespace Platform::detail

namespace Platform {

void ReportEscapedException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (...) {
        const Error report = Error::FromCurrent();
        Console::WriteLine("Unhandled exception in a background task: " + report.TypeName() + ": " +
                           report.Message());
    }
}

Task<void> Delay(std::chrono::milliseconds delay) {
    TaskCompletionSource<void> source;
    MainLoop::Current().PostAfter(delay, [source]() mutable { source.TrySetResult(); });
    return source.GetTask();
}

}  // namespace Platform
