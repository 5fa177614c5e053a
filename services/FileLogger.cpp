#include "services/FileLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "platform/core/FileDescriptor.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UrlUserInfo.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

struct ClockHolder {
    std::mutex mutex;
    FileLogger::Clock clock;
};

ClockHolder& TheClock() {
    static ClockHolder holder;
    return holder;
}

std::chrono::system_clock::time_point Now() {
    auto& holder = TheClock();
    const std::lock_guard lock(holder.mutex);
    return holder.clock ? holder.clock() : std::chrono::system_clock::now();
}

std::string FormatLocal(std::chrono::system_clock::time_point when, const std::string& pattern) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    // strftime gives 0 when the text does not fit: grow the buffer rather than drop the date.
    for (std::size_t size = 256; size <= 65536; size *= 4) {
        std::string buffer(size, '\0');
        const std::size_t length = std::strftime(buffer.data(), buffer.size(), pattern.c_str(), &local);
        if (length > 0 || pattern.empty()) {
            buffer.resize(length);
            return buffer;
        }
    }
    throw Platform::Error("the date format gives no text: " + pattern, "FormatException");
}

// Appends from one process never interleave inside an entry.
std::mutex& AppendMutex() {
    static std::mutex mutex;
    return mutex;
}

// Read access only serves the look at the last byte; a write-only file is still appended to.
int OpenForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    return fd >= 0 || errno != EACCES ? fd : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
}

bool EndsInsideALine(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) {
        return false;
    }
    char last = '\n';
    return ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

Platform::Error IoError(const std::string& what, const std::string& path, int error) {
    return Platform::Error(what + " " + path + ": " + std::strerror(error), "IOException");
}

}  // namespace

std::string FileLogger::Log(AppVariant kind, const std::string& message) {
    const std::string path = GetLogFilePath(kind);
    AppendToFile(path, ApplyFormat(Texts::LogLineFormat, {TimestampText(), message}));
    return path;
}

std::string FileLogger::LogException(AppVariant kind, const Platform::Error& exception) {
    const std::string path = GetLogFilePath(kind);
    AppendToFile(path, FormatException(exception));
    return path;
}

std::string FileLogger::GetLogFilePath(AppVariant kind) {
    const std::string name =
        BuildDatedName(Texts::LogFileNamePrefix + AppVariantText(kind), Texts::LogFileNameSuffix);
    return (std::filesystem::path(Platform::Paths::Current().LocalApplicationData()) / name).string();
}

std::string FileLogger::BuildDatedName(const std::string& middle, const std::string& suffix) {
    return FormatLocal(Now(), Texts::LogFileDateFormat) + middle + suffix;
}

std::string FileLogger::FormatException(const Platform::Error& exception) {
    std::string report = ApplyFormat(Texts::ExceptionHeaderFormat,
                                     {TimestampText(), exception.Message(), exception.StackTrace()});
    report += Texts::ExceptionHeaderEnd;
    report += DataEntries(exception);
    for (const Platform::Error* inner = exception.Inner(); inner != nullptr; inner = inner->Inner()) {
        report += FormatInnerException(*inner);
    }
    return report;
}

std::string FileLogger::FormatInnerException(const Platform::Error& exception) {
    std::string section =
        ApplyFormat(Texts::InnerExceptionHeaderFormat, {exception.Message(), exception.StackTrace()});
    section += Texts::InnerExceptionHeaderEnd;
    section += DataEntries(exception);
    return section;
}

void FileLogger::AppendToFile(const std::string& path, const std::string& entry) {
    const std::lock_guard lock(AppendMutex());
    const Platform::FileDescriptor file(OpenForAppend(path));
    if (file.Get() < 0) {
        throw IoError("cannot open the log file", path, errno);
    }
    // A process killed in the middle of an entry leaves a piece without its line break: start on a
    // new line, so the piece stays a line of its own instead of running into this entry. No entry keeps
    // a URL's user information.
    const std::string text =
        (EndsInsideALine(file.Get()) ? "\n" : "") + Platform::UrlUserInfo::ForLog(entry) + "\n";
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(file.Get(), text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw IoError("cannot write the log file", path, errno);
        }
        written += static_cast<std::size_t>(count);
    }
}

void FileLogger::UseClock(Clock clock) {
    auto& holder = TheClock();
    const std::lock_guard lock(holder.mutex);
    holder.clock = std::move(clock);
}

std::string FileLogger::ApplyFormat(const std::string& format, const std::vector<std::string>& arguments) {
    std::string result;
    result.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const bool doubled = i + 1 < format.size() && format[i + 1] == c;
        if ((c == '{' || c == '}') && doubled) {
            result += c;
            ++i;
            continue;
        }
        if (c != '{') {
            result += c;
            continue;
        }
        const std::size_t close = format.find('}', i);
        const std::string index = close == std::string::npos ? "" : format.substr(i + 1, close - i - 1);
        if (index.empty() || index.size() > 6 || index.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(index) >= arguments.size()) {
            throw Platform::Error("invalid format text: " + format, "FormatException");
        }
        result += arguments[std::stoul(index)];
        i = close;
    }
    return result;
}

std::string FileLogger::TimestampText() {
    return FormatLocal(Now(), "%m/%d/%Y %H:%M:%S");
}

std::string FileLogger::DataEntries(const Platform::Error& exception) {
    std::string entries;
    for (const auto& [key, value] : exception.Data()) {
        entries += ApplyFormat(Texts::ExceptionDataFormat, {key, value});
    }
    return entries;
}

}  // namespace Tessrin::IOS
