#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "services/AppVariant.h"

namespace Tessrin::IOS {

// Appends entries to a dated log file in the local application-data folder. The name is recomputed on
// every call, so a new file begins when the formatted date changes. Files are never truncated.
class FileLogger {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Each returns the full path of the file it appended to; a failure reaches the caller.
    static std::string Log(AppVariant kind, const std::string& message);
    static std::string LogException(AppVariant kind, const Platform::Error& exception);

    static std::string GetLogFilePath(AppVariant kind);
    static std::string BuildDatedName(const std::string& middle, const std::string& suffix);
    static std::string FormatException(const Platform::Error& exception);
    static std::string FormatInnerException(const Platform::Error& exception);
    // Appends the entry and a line break, after a line break of its own when the file ends inside a
    // line (a process killed while writing); appends from several threads never interleave.
    static void AppendToFile(const std::string& path, const std::string& entry);

    // Local time; tests replace the clock (an empty function restores the system clock).
    static void UseClock(Clock clock);

    // Fills {0}, {1}, ... with the arguments; {{ and }} stand for braces.
    static std::string ApplyFormat(const std::string& format, const std::vector<std::string>& arguments);

private:
    static std::string TimestampText();
    static std::string DataEntries(const Platform::Error& exception);
};

}  // namespace Tessrin::IOS
