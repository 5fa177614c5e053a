// Launch to the first finished page: TessrinApp on the desktop backend against the local portal,
// beside a bare WebKitGTK window (the reference) that loads the same page. App and reference run in
// pairs, in alternating order, so both meet the same machine state; each pair gives a ratio and the
// median ratio is reported, for cold starts (empty user folders) and warm ones (the folders of the
// previous start), with the peak memory (PSS) of the whole process tree: UI, network and web processes.
//   bench_LaunchBench [PAIRS]   (default 10)
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLaunchTimeout = std::chrono::seconds(60);
constexpr int kDefaultPairs = 10;
constexpr double kTarget = 1.10;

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
    pid_t Pid() const { return pid_; }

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

// The process and its descendants, from /proc.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0) {
                continue;
            }
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // The name in parentheses may hold spaces; the parent follows the state after it.
            const auto close = line.rfind(')');
            if (close == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 1));
            char state = 0;
            pid_t parent = 0;
            rest >> state >> parent;
            children.emplace(parent, pid);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) {
            tree.push_back(it->second);
        }
    }
    return tree;
}

// Proportional set size in kB: shared pages count once across the tree.
long PssKb(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:") {
            rollup >> value;
            return value;
        }
        rollup.ignore(4096, '\n');
    }
    return 0;
}

// Samples the tree's memory on a thread of its own while the launch runs.
class PeakMemory {
public:
    explicit PeakMemory(pid_t root)
        : sampler_([this, root](const std::stop_token& stop) {
              while (!stop.stop_requested()) {
                  long total = 0;
                  for (const pid_t pid : ProcessTree(root)) {
                      total += PssKb(pid);
                  }
                  peakKb_ = std::max(peakKb_.load(), total);
                  std::this_thread::sleep_for(std::chrono::milliseconds(25));
              }
          }) {}
    double PeakMb() {
        sampler_.request_stop();
        if (sampler_.joinable()) {
            sampler_.join();
        }
        return static_cast<double>(peakKb_.load()) / 1024.0;
    }

private:
    std::atomic<long> peakKb_{0};
    std::jthread sampler_;
};

struct Launch {
    double firstPage = 0;  // seconds to the line that says the first page has finished
    double exited = 0;     // seconds to the end of the process
    double peakMb = 0;
};

// One start of a program, in the user folders under folder (empty on a cold start).
std::optional<Launch> RunOnce(const std::vector<std::string>& arguments, const std::string& marker,
                              std::vector<std::string> environment, const fs::path& folder) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        environment.push_back(std::string(name) + "=" + (folder / name).string());
    }
    const auto start = Clock::now();
    Process process(arguments, environment);
    if (!process.Started()) {
        return std::nullopt;
    }
    PeakMemory memory(process.Pid());
    if (!process.WaitForLine(marker, start + kLaunchTimeout)) {
        return std::nullopt;
    }
    Launch launch;
    launch.firstPage = std::chrono::duration<double>(Clock::now() - start).count();
    if (process.Wait(Clock::now() + std::chrono::seconds(15)) != 0) {
        return std::nullopt;
    }
    launch.exited = std::chrono::duration<double>(Clock::now() - start).count();
    launch.peakMb = memory.PeakMb();
    return launch;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Ratios of app to reference, pair by pair, for one measure.
struct Series {
    std::vector<double> app;
    std::vector<double> bare;
    std::vector<double> ratio;

    void Add(double appValue, double bareValue) {
        app.push_back(appValue);
        bare.push_back(bareValue);
        ratio.push_back(appValue / bareValue);
    }
};

void Report(const std::string& name, const Series& series, const char* unit) {
    const double ratio = Median(series.ratio);
    std::printf("%-34s app %8.1f %s  bare WebKitGTK %8.1f %s  ratio %.2f  %s\n", name.c_str(),
                Median(series.app), unit, Median(series.bare), unit, ratio, ratio <= kTarget ? "ok" : "OVER");
    // The line bench/run collects: name, ratio, reference.
    std::printf("RATIO %s %.3f bare-WebKitGTK-window target<=%.2f\n", name.c_str(), ratio, kTarget);
}

int RunPairs(int pairs) {
    const TempFolder folder;
    Portal portal(folder.Path());
    if (!portal.WaitUntilReady()) {
        std::fprintf(stderr, "LaunchBench: the local portal did not start\n");
        return 1;
    }
    const std::vector<std::string> app{TESSRIN_APP_BINARY, "--backend=desktop", "--exit-after-first-page"};
    const std::vector<std::string> bare{TESSRIN_BARE_WEBKIT_BINARY, portal.Url()};
    // The app reports its first finished page as an analytics event on its console.
    const std::string appFinished = "\"page_finished\"";
    const std::string bareFinished = "load-finished";
    const std::vector<std::string> appEnvironment{"TESSRIN_TEXTS=" + portal.TextsFile()};

    std::map<std::string, Series> series;
    for (int pair = 0; pair < pairs; ++pair) {
        const fs::path appFolder = folder.Path() / ("app-" + std::to_string(pair));
        const fs::path bareFolder = folder.Path() / ("bare-" + std::to_string(pair));
        for (const char* start : {"cold", "warm"}) {
            const auto runApp = [&] { return RunOnce(app, appFinished, appEnvironment, appFolder); };
            const auto runBare = [&] { return RunOnce(bare, bareFinished, {}, bareFolder); };
            // Alternating which goes first keeps warm caches from favouring one side.
            std::optional<Launch> appLaunch;
            std::optional<Launch> bareLaunch;
            if (pair % 2 == 0) {
                appLaunch = runApp();
                bareLaunch = runBare();
            } else {
                bareLaunch = runBare();
                appLaunch = runApp();
            }
            if (!appLaunch || !bareLaunch) {
                std::fprintf(stderr, "LaunchBench: %s\n",
                             !appLaunch ? "the app showed no page" : "the bare web view loaded no page");
                return 1;
            }
            const std::string prefix = std::string("launch_") + start;
            series[prefix + "_first_page"].Add(appLaunch->firstPage * 1000, bareLaunch->firstPage * 1000);
            series[prefix + "_to_exit"].Add(appLaunch->exited * 1000, bareLaunch->exited * 1000);
            series[prefix + "_tree_memory"].Add(appLaunch->peakMb, bareLaunch->peakMb);
        }
    }
    std::printf("launch, median of %d pairs (app / bare WebKitGTK window, pair by pair):\n", pairs);
    for (const auto& [name, values] : series) {
        Report(name, values, name.ends_with("memory") ? "MB" : "ms");
    }
    return 0;
}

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
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultPairs;
    return RunPairs(pairs);
}
