#include "platform/core/Console.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/UrlUserInfo.h"

namespace Platform {
namespace {

std::mutex& ConsoleMutex() {
    static std::mutex mutex;
    return mutex;
}

Console::Sink& ExtraSink() {
    static Console::Sink sink;
    return sink;
}

}  // namespace

// No line carries a URL's user information, whatever wrote it (an error message included).
void Console::WriteLine(std::string_view line) {
    const std::string text = UrlUserInfo::ForLog(line);
    Sink sink;
    {
        const std::lock_guard lock(ConsoleMutex());
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
        sink = ExtraSink();
    }
    // Called outside the lock: a sink may itself write to the console.
    if (sink) {
        sink(text);
    }
}

void Console::SetSink(Sink sink) {
    const std::lock_guard lock(ConsoleMutex());
    ExtraSink() = std::move(sink);
}

}  // namespace Platform
