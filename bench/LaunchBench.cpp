// Launch to the first finished page: TessrinApp on the desktop backend against the local portal,
// beside a bare WebKitGTK window (the reference) that loads the same address: the portal's origin,
// which the app's launch loads and the portal redirects to its start page. App and reference run in
// pairs, in alternating order, so both meet the same machine state; each pair gives a ratio and the
// median ratio is reported, for cold starts (empty user folders) and warm ones (the folders of the
// previous start), with the peak resident memory of the whole process tree: UI, network and web
// processes, each page counted once, taken in starts of their own. A first pair, not counted, warms
// the page cache.
//   bench_LaunchBench [PAIRS]   (default 10)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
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
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }

    // What the app's launch loads: the base URL, an origin.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& TextsFile() const { return texts_; }

private:
    int port_;
    std::string texts_;
    Process process_;
};

// The process and its descendants, from the children lists of their threads in /proc (cheap enough
// to read many times a second, unlike a walk over every process of the machine).
std::vector<pid_t> ProcessTree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        std::error_code error;
        const fs::path tasks = "/proc/" + std::to_string(tree[i]) + "/task";
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child = 0; children >> child;) {
                tree.push_back(child);
            }
        }
    }
    return tree;
}

// Resident memory of a process tree in kB, with every page the tree keeps counted once: each
// process's anonymous pages, plus each mapped file's resident pages once however many processes of the
// tree map it (the largest share any one of them has resident). Unlike PSS this does not fall when
// unrelated programs on the machine map the same libraries.
class TreeResidentMemory {
public:
    void Add(pid_t pid) {
        std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
        std::map<std::string, long> files;
        std::string name;
        long rss = 0;
        for (std::string line; std::getline(smaps, line);) {
            const auto colon = line.find(':');
            const bool field = colon != std::string::npos && colon + 1 < line.size() &&
                               line[colon + 1] == ' ' && line.find(' ') > colon;
            if (!field) {
                // A mapping's header: address range, permissions, offset, device, inode, then the name.
                std::istringstream header(line);
                std::string skip;
                header >> skip >> skip >> skip >> skip >> skip;
                std::getline(header >> std::ws, name);
                continue;
            }
            const std::string key = line.substr(0, colon);
            const long kb = std::atol(line.c_str() + colon + 1);
            if (key == "Rss") {
                rss = kb;
            } else if (key == "Anonymous") {
                anonymousKb_ += kb;
                if (!name.empty() && !name.starts_with('[')) {
                    files[name] += rss - kb;
                }
            }
        }
        for (const auto& [file, kb] : files) {
            long& most = fileKb_[file];
            most = std::max(most, kb);
        }
    }

    long Kb() const {
        long total = anonymousKb_;
        for (const auto& [file, kb] : fileKb_) {
            total += kb;
        }
        return total;
    }

private:
    long anonymousKb_ = 0;
    std::map<std::string, long> fileKb_;
};

// Samples the tree's memory on a thread of its own while the launch runs, and once more when asked:
// the bare window ends right after its first page, so a sample taken then keeps a sampling gap from
// hiding its peak.
class PeakMemory {
public:
    explicit PeakMemory(pid_t root)
        : root_(root), sampler_([this](const std::stop_token& stop) {
              while (!stop.stop_requested()) {
                  SampleNow();
                  std::this_thread::sleep_for(std::chrono::milliseconds(40));
              }
          }) {}

    void SampleNow() {
        const std::lock_guard lock(mutex_);
        TreeResidentMemory tree;
        for (const pid_t pid : ProcessTree(root_)) {
            tree.Add(pid);
        }
        peakKb_ = std::max(peakKb_, tree.Kb());
    }

    double PeakMb() {
        sampler_.request_stop();
        if (sampler_.joinable()) {
            sampler_.join();
        }
        const std::lock_guard lock(mutex_);
        return static_cast<double>(peakKb_) / 1024.0;
    }

private:
    pid_t root_;
    std::mutex mutex_;
    long peakKb_ = 0;
    std::jthread sampler_;
};

struct Launch {
    double firstPage = 0;  // seconds to the line that says the first page has finished
    double exited = 0;     // seconds to the end of the process
    double peakMb = 0;
};

// What a start measures. Reading the tree's memory maps many times a second takes the processes'
// memory locks and costs them time, so timed starts do not sample memory and memory starts are not timed.
enum class Measure { Time, Memory };

// One start of a program, in the user folders under folder (empty on a cold start).
std::optional<Launch> RunOnce(const std::vector<std::string>& arguments, const std::string& marker,
                              std::vector<std::string> environment, const fs::path& folder, Measure measure) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        environment.push_back(std::string(name) + "=" + (folder / name).string());
    }
    const auto start = Clock::now();
    Process process(arguments, environment);
    if (!process.Started()) {
        return std::nullopt;
    }
    std::optional<PeakMemory> memory;
    if (measure == Measure::Memory) {
        memory.emplace(process.Pid());
    }
    if (!process.WaitForLine(marker, start + kLaunchTimeout)) {
        return std::nullopt;
    }
    Launch launch;
    launch.firstPage = std::chrono::duration<double>(Clock::now() - start).count();
    if (memory) {
        memory->SampleNow();
    }
    if (process.Wait(Clock::now() + std::chrono::seconds(15)) != 0) {
        return std::nullopt;
    }
    launch.exited = std::chrono::duration<double>(Clock::now() - start).count();
    if (memory) {
        launch.peakMb = memory->PeakMb();
    }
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
    const auto [low, high] = std::minmax_element(series.ratio.begin(), series.ratio.end());
    std::printf("%-34s app %8.1f %s  bare WebKitGTK %8.1f %s  ratio %.2f (pairs %.2f-%.2f)  %s\n",
                name.c_str(), Median(series.app), unit, Median(series.bare), unit, ratio, *low, *high,
                ratio <= kTarget ? "ok" : "OVER");
    // The line bench/run collects: name, ratio, reference.
    std::printf("RATIO %s %.3f bare-WebKitGTK-window target<=%.2f\n", name.c_str(), ratio, kTarget);
}

// The machine's load when the run starts: the figures mean little on a busy machine.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    in >> one >> five;
    return one + " " + five;
}

struct Sides {
    std::vector<std::string> app;
    std::vector<std::string> appEnvironment;
    std::vector<std::string> bare;
};

// One pair: a cold and a warm start of each side for the times, and another two for the memory, each
// in folders of their own; appFirst alternates so that caches warmed by one side favour neither.
bool RunPair(const Sides& sides, const fs::path& folder, int pair, bool appFirst,
             std::map<std::string, Series>* series) {
    // The app reports its first finished page as an analytics event on its console.
    const std::string appFinished = "\"page_finished\"";
    const std::string bareFinished = "load-finished";
    for (const Measure measure : {Measure::Time, Measure::Memory}) {
        const std::string suffix = std::to_string(pair) + (measure == Measure::Time ? "-time" : "-memory");
        const fs::path appFolder = folder / ("app-" + suffix);
        const fs::path bareFolder = folder / ("bare-" + suffix);
        for (const char* start : {"cold", "warm"}) {
            const auto runApp = [&] {
                return RunOnce(sides.app, appFinished, sides.appEnvironment, appFolder, measure);
            };
            const auto runBare = [&] { return RunOnce(sides.bare, bareFinished, {}, bareFolder, measure); };
            std::optional<Launch> appLaunch;
            std::optional<Launch> bareLaunch;
            if (appFirst) {
                appLaunch = runApp();
                bareLaunch = runBare();
            } else {
                bareLaunch = runBare();
                appLaunch = runApp();
            }
            if (!appLaunch || !bareLaunch) {
                std::fprintf(stderr, "LaunchBench: %s\n",
                             !appLaunch ? "the app showed no page" : "the bare web view loaded no page");
                return false;
            }
            if (series == nullptr) {
                continue;
            }
            const std::string prefix = std::string("launch_") + start;
            if (measure == Measure::Time) {
                (*series)[prefix + "_first_page"].Add(appLaunch->firstPage * 1000,
                                                      bareLaunch->firstPage * 1000);
                (*series)[prefix + "_to_exit"].Add(appLaunch->exited * 1000, bareLaunch->exited * 1000);
            } else {
                (*series)[prefix + "_tree_memory"].Add(appLaunch->peakMb, bareLaunch->peakMb);
            }
        }
    }
    return true;
}

int RunPairs(int pairs) {
    const TempFolder folder;
    Portal portal(folder.Path());
    if (!portal.WaitUntilReady()) {
        std::fprintf(stderr, "LaunchBench: the local portal did not start\n");
        return 1;
    }
    const Sides sides{{TESSRIN_APP_BINARY, "--backend=desktop", "--exit-after-first-page"},
                      {"TESSRIN_TEXTS=" + portal.TextsFile()},
                      {TESSRIN_BARE_WEBKIT_BINARY, portal.Url()}};
    const std::string load = LoadAverage();
    // A first pair, not counted, brings both programs and the engine into the page cache.
    if (!RunPair(sides, folder.Path(), -1, true, nullptr)) {
        return 1;
    }
    std::map<std::string, Series> series;
    for (int pair = 0; pair < pairs; ++pair) {
        if (!RunPair(sides, folder.Path(), pair, pair % 2 == 0, &series)) {
            return 1;
        }
    }
    std::printf(
        "launch, median of %d pairs (app / bare WebKitGTK window, pair by pair); "
        "load average %s at the start, %s at the end\n",
        pairs, load.c_str(), LoadAverage().c_str());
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

// Other work on the machine (builds, tests) disturbs launches far more than it disturbs the programs'
// own differences; a raised priority, inherited by both sides, the X server and the portal alike,
// keeps the pairs comparable. Without the right to raise it the bench runs as it is.
void RaisePriority() {
    if (::setpriority(PRIO_PROCESS, 0, -10) != 0) {
        std::fprintf(stderr, "LaunchBench: running at normal priority\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("TESSRIN_BENCH_UNDER_XVFB") == nullptr) {
        RaisePriority();
    }
    RunUnderXvfbIfNoDisplay(argc, argv);
    UseHeadlessEngineSettings();
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultPairs;
    return RunPairs(pairs);
}
