// The preferences file and the log file under a process killed at random moments: after every kill the
// preferences read back whole with every acknowledged save, no temporary file stays behind once the
// store loads, and every line of the log is an entry or the torn piece of one, never a mix.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/foundation/UserDefaults.h"
#include "services/FileLogger.h"

namespace {

using namespace std::chrono_literals;

std::string Entry(long n) {
    const std::size_t size = 100 + static_cast<std::size_t>(n * 7919 % 60000);
    return "entry " + std::to_string(n) + " " + std::string(size, static_cast<char>('a' + n % 26)) + " end";
}

// An entry, or the piece a kill left of one (always followed by a line break of the next append).
bool IsEntryOrPieceOfOne(const std::string& line, bool& whole, long& number) {
    whole = false;
    const std::string head = "entry ";
    if (line.size() <= head.size()) {
        return head.starts_with(line);
    }
    if (!line.starts_with(head)) {
        return false;
    }
    const auto space = line.find(' ', head.size());
    const std::string digits =
        line.substr(head.size(), space == std::string::npos ? std::string::npos : space - head.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    if (space == std::string::npos) {
        return true;  // cut inside the number
    }
    number = std::stol(digits);
    const std::string expected = Entry(number);
    whole = line == expected;
    return whole || expected.starts_with(line);
}

// Saves and log entries, numbered on from what the file holds, each acknowledged on the pipe once done.
[[noreturn]] void RunChild(const std::string& preferences, const std::string& log, int ackFd) {
    Platform::UserDefaults defaults(preferences);
    long n = defaults.IntegerForKey("counter");
    for (;;) {
        ++n;
        defaults.SetInteger("counter", n);
        defaults.SetString("text", std::string(static_cast<std::size_t>(n % 5000), 'p'));
        if (defaults.Synchronize()) {
            const std::string ack = "P " + std::to_string(n) + "\n";
            (void)!::write(ackFd, ack.data(), ack.size());
        }
        Tessrin::IOS::FileLogger::AppendToFile(log, Entry(n));
        const std::string ack = "L " + std::to_string(n) + "\n";
        (void)!::write(ackFd, ack.data(), ack.size());
    }
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

TEST(KillTest, PreferencesAndLogSurviveKillsAtRandomMoments) {
    char pattern[] = "/tmp/tessrin-kill-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    const std::string preferences = (folder / "preferences.json").string();
    const std::string log = (folder / "app.log").string();
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> lifetime(0, 4000);
    long lastSave = 0;
    std::set<long> loggedEntries;
    int kills = 0;
    const auto deadline = std::chrono::steady_clock::now() + 12s;
    for (; kills < 300 && std::chrono::steady_clock::now() < deadline; ++kills) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            RunChild(preferences, log, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        if (lastSave == 0) {
            // On a slow or busy machine a child may never get to its first save before the kill: let one
            // child reach it, so the later checks have an acknowledged save to hold on to.
            pollfd ready{pipeFds[0], POLLIN, 0};
            (void)::poll(&ready, 1, 5000);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(lifetime(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::istringstream acks(ReadAll(pipeFds[0]));
        ::close(pipeFds[0]);
        for (std::string kind; acks >> kind;) {
            long n = 0;
            acks >> n;
            if (kind == "P") {
                lastSave = std::max(lastSave, n);
            } else {
                loggedEntries.insert(n);
            }
        }

        // Loading is what a next launch does: it must find the values and leave no temporary file.
        const Platform::UserDefaults reloaded(preferences);
        ASSERT_GE(reloaded.IntegerForKey("counter"), lastSave)
            << "an acknowledged save was lost, kill " << kills;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const auto name = entry.path().filename().string();
            ASSERT_TRUE(name == "preferences.json" || name == "app.log")
                << "stray file " << name << ", kill " << kills;
        }

        std::ifstream in(log, std::ios::binary);
        std::set<long> wholeEntries;
        for (std::string line; std::getline(in, line);) {
            bool whole = false;
            long number = -1;
            ASSERT_TRUE(IsEntryOrPieceOfOne(line, whole, number))
                << "garbage line after kill " << kills << ": " << line.substr(0, 80);
            if (whole) {
                wholeEntries.insert(number);
            }
        }
        for (const long n : loggedEntries) {
            ASSERT_TRUE(wholeEntries.contains(n)) << "acknowledged entry " << n << " is not whole";
        }
    }
    EXPECT_GT(lastSave, 0);
    EXPECT_GT(kills, 50);
    std::filesystem::remove_all(folder);
}

}  // namespace
