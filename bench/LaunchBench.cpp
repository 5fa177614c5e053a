// Launch to the first finished page: TessrinApp on the desktop backend against the local portal,
// beside a bare WebKitGTK window that loads the same page. Runs alternate so that both meet the same
// machine state; the ratio of the medians is reported (we aim for under 1.3).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLaunchTimeout = std::chrono::seconds(60);
constexpr int kRounds = 5;

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool Listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// A child process with the bench's environment plus extra entries; its standard output comes back
// through a pipe, its errors go to ours.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment.emplace_back(*entry);
        }
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        output_ = pipe[0];
    }
    ~Process() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) {
            ::close(output_);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Started() const { return pid_ > 0; }

    // True once a line of output contains marker; false when the output ends or time runs out first.
    bool WaitForLine(const std::string& marker, Clock::time_point deadline) {
        std::string pending;
        while (Clock::now() < deadline) {
            pollfd ready{output_, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (::poll(&ready, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::read(output_, buffer, sizeof(buffer));
            if (count <= 0) {
                return false;
            }
            pending.append(buffer, static_cast<std::size_t>(count));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;
                 pending.erase(0, end + 1)) {
                if (std::string_view(pending).substr(0, end).find(marker) != std::string_view::npos) {
                    return true;
                }
            }
        }
        return false;
    }

    // The exit code once the process has ended by itself; -1 (and killed) when it does not in time.
    int Wait(Clock::time_point deadline) {
        // Keeps the pipe drained so that a chatty child never blocks on a full pipe.
        char buffer[4096];
        ::fcntl(output_, F_SETFL, O_NONBLOCK);
        while (Clock::now() < deadline) {
            while (::read(output_, buffer, sizeof(buffer)) > 0) {
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
};

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tessrin-launch-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// The local portal on a free port, with the texts file that points the app at it.
class Portal {
public:
    explicit Portal(const fs::path& folder)
        : port_(FreePort()),
          texts_((folder / "texts.json").string()),
          process_({TESSRIN_LOCAL_PORTAL_BINARY, "--port", std::to_string(port_), "--texts-out", texts_},
                   {}) {}

    bool WaitUntilReady() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline) {
            if (fs::exists(texts_) && Listening(port_)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/portal/"; }
    const std::string& TextsFile() const { return texts_; }

private:
    int port_;
    std::string texts_;
    Process process_;
};

// Seconds from the start of the program to the line that says its first page has finished, or none
// when it fails. Every launch gets empty user folders, as on a first start.
std::optional<double> TimeToFirstPage(const std::vector<std::string>& arguments, const std::string& marker,
                                      std::vector<std::string> environment, const fs::path& folder) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        environment.push_back(std::string(name) + "=" + (folder / name).string());
    }
    const auto start = Clock::now();
    Process process(arguments, environment);
    if (!process.Started() || !process.WaitForLine(marker, start + kLaunchTimeout)) {
        return std::nullopt;
    }
    const std::chrono::duration<double> elapsed = Clock::now() - start;
    if (process.Wait(Clock::now() + std::chrono::seconds(15)) != 0) {
        return std::nullopt;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return elapsed.count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_LaunchToFirstPage_AppVersusBareWebKit(benchmark::State& state) {
    const TempFolder folder;
    Portal portal(folder.Path());
    if (!portal.WaitUntilReady()) {
        state.SkipWithError("the local portal did not start");
        return;
    }
    const std::vector<std::string> app{TESSRIN_APP_BINARY, "--backend=desktop", "--exit-after-first-page"};
    const std::vector<std::string> bare{TESSRIN_BARE_WEBKIT_BINARY, portal.Url()};
    // The app reports its first finished page as an analytics event on its console.
    const std::string appFinished = "\"page_finished\"";
    const std::string bareFinished = "load-finished";

    std::vector<double> appTimes;
    std::vector<double> bareTimes;
    int round = 0;
    for (auto _ : state) {
        const auto runApp = [&] {
            return TimeToFirstPage(app, appFinished, {"TESSRIN_TEXTS=" + portal.TextsFile()},
                                   folder.Path() / ("app-" + std::to_string(round)));
        };
        const auto runBare = [&] {
            return TimeToFirstPage(bare, bareFinished, {}, folder.Path() / ("bare-" + std::to_string(round)));
        };
        // Alternating which goes first keeps warm caches from favouring one side.
        std::optional<double> appTime;
        std::optional<double> bareTime;
        if (round % 2 == 0) {
            appTime = runApp();
            bareTime = runBare();
        } else {
            bareTime = runBare();
            appTime = runApp();
        }
        ++round;
        if (!appTime || !bareTime) {
            state.SkipWithError(!appTime ? "the app showed no page" : "the bare web view loaded no page");
            return;
        }
        appTimes.push_back(*appTime);
        bareTimes.push_back(*bareTime);
        state.SetIterationTime(*appTime);
    }
    const double appMedian = Median(appTimes);
    const double bareMedian = Median(bareTimes);
    state.counters["app_ms"] = appMedian * 1000;
    state.counters["bare_ms"] = bareMedian * 1000;
    state.counters["ratio"] = appMedian / bareMedian;
    std::fprintf(stderr,
                 "launch to first page, median of %d: app %.0f ms, bare WebKitGTK %.0f ms, ratio %.2f "
                 "(target under 1.3)\n",
                 round, appMedian * 1000, bareMedian * 1000, appMedian / bareMedian);
}
BENCHMARK(BM_LaunchToFirstPage_AppVersusBareWebKit)
    ->Iterations(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool DisplayAvailable() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// Without a display the bench runs itself again under a virtual X server.
void RunUnderXvfbIfNoDisplay(int argc, char** argv) {
    if (DisplayAvailable() || std::getenv("TESSRIN_BENCH_UNDER_XVFB") != nullptr) {
        return;
    }
    ::setenv("TESSRIN_BENCH_UNDER_XVFB", "1", 1);
    std::vector<char*> arguments{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                 const_cast<char*>("-s"),
                                 const_cast<char*>("-screen 0 1024x768x24 -nolisten tcp")};
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    arguments.push_back(const_cast<char*>(self.c_str()));
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i]);
    }
    arguments.push_back(nullptr);
    ::execvp("xvfb-run", arguments.data());
    std::perror("LaunchBench: no display and cannot run xvfb-run");
    std::exit(1);
}

// The same engine settings for both sides, as in the end-to-end tests: no user-namespace sandbox
// (often unavailable in containers) and no GPU compositing.
void UseHeadlessEngineSettings() {
    ::setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    ::setenv("NO_AT_BRIDGE", "1", 0);
    ::setenv("GIO_USE_VFS", "local", 0);
}

}  // namespace

int main(int argc, char** argv) {
    RunUnderXvfbIfNoDisplay(argc, argv);
    UseHeadlessEngineSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
