// FileLogger::Log against a bare logger doing the same work per entry: it reads the clock, names the
// dated file, formats the same time stamp and entry, and appends the line with one open, write and
// close. The check compares the last line of both files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "bench/PairedRounds.h"
#include "platform/sim/SimWorld.h"
#include "resources/Texts.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"

namespace {

using Tessrin::IOS::AppVariant;
using Tessrin::IOS::FileLogger;
using Tessrin::IOS::Texts;

// The dots, slashes and question mark in this text are special or delimiting characters in a
// regular expression, so main escapes them.
const std::string kMessage = "page request handled: https://127.0.0.1:18080/portal/scan?kind=1";

std::string Format(const std::tm& local, const char* pattern) {
    char text[64];
    // Braces fix the order: the pointer is taken, then strftime fills the buffer and gives the
    // length. A result that does not fit in 64 bytes has length 0 and yields an empty string.
    return {text, std::strftime(text, sizeof text, pattern, &local)};
}

// The same entry as the app's, the way a plain program would write it.
std::string ReferenceLog(const std::string& folder, const std::string& message) {
    // One clock reading serves both the file name and the time stamp, so an entry written around
    // midnight lands in the file of its own date.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = folder + "/" + Format(local, Texts::LogFileDateFormat.c_str()) +
                             Texts::LogFileNamePrefix + AppVariantText(AppVariant::Portal) +
                             Texts::LogFileNameSuffix;
    const std::string entry = Format(local, "%m/%d/%Y %H:%M:%S") + " " + message + "\n";
    // O_APPEND puts each write at the end of the file, and the whole line goes out in a single
    // write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    benchmark::DoNotOptimize(::write(fd, entry.data(), entry.size()));
    ::close(fd);
    return path;
}

std::string LastLine(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<long>(in.tellg());
    // The file gains a line with each logged entry, so at most its last 512 bytes are read; the
    // line looked for must fit in them.
    in.seekg(std::max(0L, size - 512));
    std::string tail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!tail.empty() && tail.back() == '\n') {
        tail.pop_back();
    }
    // With the final newline gone, rfind finds the end of the line before. If there is none, npos
    // + 1 wraps to 0 and the whole tail is the line.
    return tail.substr(tail.rfind('\n') + 1);
}

}  // namespace

int main() {
    Platform::Sim::SimWorld world;
    const std::string appFolder = world.GetPaths().LocalApplicationData();
    // Both sides build the same file name, so a folder of its own keeps the reference from
    // appending to the app's file.
    const std::string referenceFolder = appFolder + "/reference";
    std::filesystem::create_directories(referenceFolder);
    std::string appPath;
    std::string referencePath;
    Bench::PairedRounds rounds(
        "file_logger_log",
        {"FileLogger::Log", [&] { appPath = FileLogger::Log(AppVariant::Portal, kMessage); }},
        {"bare-formatted-append", [&] { referencePath = ReferenceLog(referenceFolder, kMessage); }});
    // The two entries may be written in different seconds, so each is matched against a pattern of
    // digits instead of against the other. The replacement puts a backslash before each special
    // character: "scan?kind" becomes "scan\?kind".
    const std::regex entry(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )" +
                           std::regex_replace(kMessage, std::regex(R"([.?/])"), R"(\$&)"));
    const bool same = rounds.Run([&](std::string& why) {
        const std::string app = LastLine(appPath);
        const std::string reference = LastLine(referencePath);
        why = "app \"" + app + "\", reference \"" + reference + "\"";
        // regex_match must cover the whole line, so extra text before or after the entry fails the
        // check.
        return std::filesystem::path(appPath).filename() == std::filesystem::path(referencePath).filename() &&
               std::regex_match(app, entry) && std::regex_match(reference, entry);
    });
    return same ? 0 : 1;
}
