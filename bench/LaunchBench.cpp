// Launch to the first finished page: TessrinApp on the desktop backend against the local portal,
// beside a bare WebKitGTK window (the reference) that loads the same address: the portal's origin,
// which the app's launch loads and the portal redirects to its start page. App and reference run in
// pairs, in alternating order, so both meet the same machine state; each pair gives a ratio and the
// median ratio is reported, for cold starts (empty user folders) and warm ones (the folders of the
// previous start): the time to the first page, the CPU time of the whole process tree (UI, network
// and web processes) until then, and, from starts of their own, the peak resident memory until then
// of the program's own process and of the whole tree (each page counted once; the last reading with
// the tree held at the page's line), judged by the median of the pairs' differences. The launch ends
// with the first page: the bare window quits there, while the app goes on with its first transfers.
// The rows to the exit (time, and CPU of every process the start made, reaped by this bench as their
// subreaper) show that part too; the CPU to the exit has the CPU goal. A last series starts the app with a
// large preferences file against the app with an empty one. A first pair, not counted, warms the page cache.
//   bench_LaunchBench [PAIRS]   (default 10)
// TESSRIN_BENCH_NICE=N runs the bench and both sides at that priority (say -10 on a quiet machine;
// by default the priority is left alone, so the bench can run beside other work);
// TESSRIN_BENCH_PORT=N chooses the local portal's port and TESSRIN_BENCH_DISPLAY=N the virtual
// display's number (both are free ones by default); TESSRIN_BENCH_APP=PATH starts another build of
// the app (runs with one build and another, alternated, compare the two).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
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

#include "bench/VirtualDisplay.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kLaunchTimeout = std::chrono::seconds(60);
constexpr int kDefaultPairs = 10;
constexpr double kTimeTarget = 1.10;
constexpr double kCpuTarget = 1.15;
constexpr double kMemoryTargetMb = 10;
// A large store costs its one read at load, nothing per save of unchanged values.
constexpr double kPreferencesTarget = 1.10;
// About the size of a preferences file that has grown over years of use.
constexpr int kLargeStoreEntries = 18000;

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
        : port_(ChosenPort()),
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

    pid_t Pid() const { return process_.Pid(); }

    // What the app's launch loads: the base URL, an origin.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::string& TextsFile() const { return texts_; }

private:
    static int ChosenPort() {
        const char* chosen = std::getenv("TESSRIN_BENCH_PORT");
        return chosen != nullptr && *chosen != '\0' ? std::atoi(chosen) : FreePort();
    }

    int port_;
    std::string texts_;
    Process process_;
};

// A desktop session has a message bus; without one, each start would launch a bus and accessibility
// services of its own that outlive it. The bench runs one for both sides when none is given.
class SessionBus {
public:
    explicit SessionBus(const fs::path& folder) {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
            return;
        }
        const std::string socket = (folder / "session-bus").string();
        process_.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                  "--address=unix:path=" + socket},
                         std::vector<std::string>{});
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!fs::exists(socket) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    }

    pid_t Pid() const { return process_ ? process_->Pid() : -1; }

private:
    std::optional<Process> process_;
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
        rootPeakKb_ = std::max(rootPeakKb_, RootPeakKb());
    }

    // The tree's peak and the root process's own (its high-water mark, which no sampling gap hides).
    std::pair<double, double> PeaksMb() {
        sampler_.request_stop();
        if (sampler_.joinable()) {
            sampler_.join();
        }
        const std::lock_guard lock(mutex_);
        return {static_cast<double>(peakKb_) / 1024.0, static_cast<double>(rootPeakKb_) / 1024.0};
    }

private:
    long RootPeakKb() const {
        std::ifstream status("/proc/" + std::to_string(root_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:")) {
                return std::atol(line.c_str() + 6);
            }
        }
        return 0;
    }

    pid_t root_;
    std::mutex mutex_;
    long peakKb_ = 0;
    long rootPeakKb_ = 0;
    std::jthread sampler_;
};

struct Launch {
    double firstPage = 0;  // seconds to the line that says the first page has finished
    double exited = 0;     // seconds to the end of the process
    double cpu = 0;        // seconds of CPU time of every process of the tree until that line
    double cpuToExit = 0;  // seconds of CPU time of every process the start made, to their end
    double peakMb = 0;     // the whole tree, until that line
    double processPeakMb = 0;
};

// CPU time of each process of the tree so far, threads that have ended included (nanoseconds, where
// the tick counts of /proc/PID/stat would be 10 ms coarse).
double TreeCpuSeconds(pid_t root) {
    double seconds = 0;
    for (const pid_t pid : ProcessTree(root)) {
        clockid_t clock{};
        timespec used{};
        if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &used) == 0) {
            seconds += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
        }
    }
    return seconds;
}

double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The bench is the subreaper of everything its starts leave behind (web and network processes end a
// moment after their program), so their CPU time counts once they are reaped. The portal stays.
// Accessibility services the bus starts on a first request; on a desktop they run already, so they
// stay for the whole run instead of counting as a start's own processes.
bool IsSessionService(pid_t pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.starts_with("at-spi") || name.starts_with("dbus-daemon");
}

// The portal and the session bus stay, with whatever they started.
void ReapStrays(const std::vector<pid_t>& keep) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::vector<pid_t> strays = ProcessTree(::getpid());
        std::erase(strays, ::getpid());
        std::vector<pid_t> services = keep;
        std::copy_if(strays.begin(), strays.end(), std::back_inserter(services), IsSessionService);
        for (const pid_t service : services) {
            for (const pid_t pid : ProcessTree(service)) {
                std::erase(strays, pid);
            }
        }
        if (strays.empty()) {
            return;
        }
        if (Clock::now() > deadline) {
            for (const pid_t pid : strays) {
                ::kill(pid, SIGKILL);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// What a start measures. Reading the tree's memory maps many times a second takes the processes'
// memory locks and costs them time, so timed starts do not sample memory and memory starts are not timed.
enum class Measure { Time, Memory };

// Every process of a tree held where it is while it is read, and let go after: a reading of its memory
// then shows one moment, the page's, not what the program does after it (or undoes, quitting) while
// the reading goes on.
class FrozenTree {
public:
    explicit FrozenTree(pid_t root) : pids_(ProcessTree(root)) {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGSTOP);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        for (const pid_t pid : pids_) {
            while (!Stopped(pid) && Clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
    }
    ~FrozenTree() {
        for (const pid_t pid : pids_) {
            ::kill(pid, SIGCONT);
        }
    }
    FrozenTree(const FrozenTree&) = delete;
    FrozenTree& operator=(const FrozenTree&) = delete;

private:
    // Stopped, or gone.
    static bool Stopped(pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return true;
        }
        const auto end = line.rfind(')');
        return end == std::string::npos || end + 2 >= line.size() || line[end + 2] == 'T' ||
               line[end + 2] == 't' || line[end + 2] == 'Z';
    }

    std::vector<pid_t> pids_;
};

// The start's user folders (empty on a cold start) for the program's environment.
std::vector<std::string> WithUserFolders(std::vector<std::string> environment, const fs::path& folder) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        environment.push_back(std::string(name) + "=" + (folder / name).string());
    }
    return environment;
}

// A timed start of a program that ends by itself after its first page.
std::optional<Launch> TimeOnce(const std::vector<std::string>& arguments, const std::string& marker,
                               const std::vector<std::string>& environment,
                               const std::vector<pid_t>& services) {
    ReapStrays(services);
    const double cpuBefore = ChildrenCpuSeconds();
    const auto start = Clock::now();
    Process process(arguments, environment);
    if (!process.Started() || !process.WaitForLine(marker, start + kLaunchTimeout)) {
        return std::nullopt;
    }
    // The launch ends with its first page: what the app starts after it (its first transfers) and its
    // teardown are not counted against a window that quits right there, beyond the to-exit rows.
    Launch launch;
    launch.firstPage = std::chrono::duration<double>(Clock::now() - start).count();
    launch.cpu = TreeCpuSeconds(process.Pid());
    if (process.Wait(Clock::now() + std::chrono::seconds(15)) != 0) {
        return std::nullopt;
    }
    launch.exited = std::chrono::duration<double>(Clock::now() - start).count();
    ReapStrays(services);
    launch.cpuToExit = ChildrenCpuSeconds() - cpuBefore;
    return launch;
}

// A start for the memory rows, of a program that stays after its first page: sampled on the way, and
// read once more with the whole tree held at the page's line, then ended. The bare window quits on its
// own page and the app goes on with its first transfers, so a reading while either runs on would
// catch one taking its memory down and the other building it up, by however late the reading came.
std::optional<Launch> MeasureMemoryOnce(const std::vector<std::string>& arguments, const std::string& marker,
                                        const std::vector<std::string>& environment,
                                        const std::vector<pid_t>& services) {
    ReapStrays(services);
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
    {
        const FrozenTree frozen(process.Pid());
        memory.SampleNow();
        std::tie(launch.peakMb, launch.processPeakMb) = memory.PeaksMb();
        ::kill(process.Pid(), SIGTERM);
    }
    process.Wait(Clock::now() + std::chrono::seconds(15));
    ReapStrays(services);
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

// What a row is held to: a ratio, or for memory a difference in MB (the engine's own memory dwarfs
// the app's, so a ratio would hide it), or nothing: the time to the exit shows what follows the launch.
struct Goal {
    double ratio = 0;
    double differenceMb = 0;

    bool None() const { return ratio == 0 && differenceMb == 0; }
};

Goal GoalOf(const std::string& name) {
    if (name.ends_with("cpu_to_exit")) {
        return {.ratio = kCpuTarget};
    }
    if (name.ends_with("to_exit")) {
        return {};
    }
    if (name.ends_with("memory")) {
        return {.differenceMb = kMemoryTargetMb};
    }
    if (name.starts_with("preferences")) {
        return {.ratio = kPreferencesTarget};
    }
    return {.ratio = name.ends_with("cpu") ? kCpuTarget : kTimeTarget};
}

const char* UnitOf(const std::string& name) {
    return name.ends_with("memory") ? "MB" : "ms";
}

void Report(const std::string& name, const Series& series, const std::string& reference) {
    const double ratio = Median(series.ratio);
    const auto [low, high] = std::minmax_element(series.ratio.begin(), series.ratio.end());
    const Goal goal = GoalOf(name);
    const char* unit = UnitOf(name);
    std::vector<double> differences;
    for (std::size_t i = 0; i < series.app.size(); ++i) {
        differences.push_back(series.app[i] - series.bare[i]);
    }
    // Memory is judged by the median of the pairs' own differences, so a level that moves from pair to
    // pair for both sides alike decides nothing.
    const double difference = Median(differences);
    const auto [fewest, most] = std::minmax_element(differences.begin(), differences.end());
    const bool ok = goal.ratio > 0 ? ratio <= goal.ratio : difference <= goal.differenceMb;
    std::printf(
        "%-34s app %8.1f %s  %s %8.1f %s  ratio %.2f (pairs %.2f-%.2f)  difference %+.1f %s (pairs %+.1f to "
        "%+.1f)  %s\n",
        name.c_str(), Median(series.app), unit, reference.c_str(), Median(series.bare), unit, ratio, *low,
        *high, difference, unit, *fewest, *most,
        goal.None() ? "(no goal)"
        : ok        ? "ok"
                    : "OVER");
    // The line bench/run collects: name, ratio, reference.
    if (goal.None()) {
        std::printf("RATIO %s %.3f %s no-goal\n", name.c_str(), ratio, reference.c_str());
    } else if (goal.ratio > 0) {
        std::printf("RATIO %s %.3f %s target<=%.2f\n", name.c_str(), ratio, reference.c_str(), goal.ratio);
    } else {
        std::printf("RATIO %s %.3f %s above=%+.1fMB target<=+%.0fMB\n", name.c_str(), ratio,
                    reference.c_str(), difference, goal.differenceMb);
    }
}

// The machine's load when the run starts: the figures mean little on a busy machine.
std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    std::string five;
    in >> one >> five;
    return one + " " + five;
}

struct Side {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string finishedMarker;
    // The same start, staying after its first page until it is sent SIGTERM (for the memory rows).
    std::vector<std::string> stayingArguments;
};

// The app (or the app in one state) and what it is compared with, beside the portal they both load.
struct Pairing {
    Side app;
    Side reference;
    std::vector<pid_t> services;
};

struct Starts {
    std::optional<Launch> app;
    std::optional<Launch> reference;
};

Starts RunBoth(const Pairing& pairing, const fs::path& appFolder, const fs::path& referenceFolder,
               bool appFirst, Measure measure) {
    const auto run = [&](const Side& side, const fs::path& folder) {
        const auto environment = WithUserFolders(side.environment, folder);
        return measure == Measure::Time
                   ? TimeOnce(side.arguments, side.finishedMarker, environment, pairing.services)
                   : MeasureMemoryOnce(side.stayingArguments, side.finishedMarker, environment,
                                       pairing.services);
    };
    Starts starts;
    if (appFirst) {
        starts.app = run(pairing.app, appFolder);
        starts.reference = run(pairing.reference, referenceFolder);
    } else {
        starts.reference = run(pairing.reference, referenceFolder);
        starts.app = run(pairing.app, appFolder);
    }
    if (!starts.app || !starts.reference) {
        std::fprintf(stderr, "LaunchBench: %s showed no page\n", !starts.app ? "the app" : "the reference");
    }
    return starts;
}

// One pair: a cold and a warm start of each side for the times, and another two for the memory, each
// in folders of their own; appFirst alternates so that caches warmed by one side favour neither.
bool RunPair(const Pairing& pairing, const fs::path& folder, int pair, bool appFirst,
             std::map<std::string, Series>* series) {
    for (const Measure measure : {Measure::Time, Measure::Memory}) {
        const std::string suffix = std::to_string(pair) + (measure == Measure::Time ? "-time" : "-memory");
        const fs::path appFolder = folder / ("app-" + suffix);
        const fs::path bareFolder = folder / ("bare-" + suffix);
        for (const char* start : {"cold", "warm"}) {
            const Starts starts = RunBoth(pairing, appFolder, bareFolder, appFirst, measure);
            if (!starts.app || !starts.reference) {
                return false;
            }
            if (series == nullptr) {
                continue;
            }
            const Launch& app = *starts.app;
            const Launch& bare = *starts.reference;
            const std::string prefix = std::string("launch_") + start;
            if (measure == Measure::Time) {
                (*series)[prefix + "_first_page"].Add(app.firstPage * 1000, bare.firstPage * 1000);
                (*series)[prefix + "_to_exit"].Add(app.exited * 1000, bare.exited * 1000);
                (*series)[prefix + "_cpu"].Add(app.cpu * 1000, bare.cpu * 1000);
                (*series)[prefix + "_cpu_to_exit"].Add(app.cpuToExit * 1000, bare.cpuToExit * 1000);
            } else {
                (*series)[prefix + "_process_memory"].Add(app.processPeakMb, bare.processPeakMb);
                (*series)[prefix + "_tree_memory"].Add(app.peakMb, bare.peakMb);
            }
        }
    }
    return true;
}

// A preferences file of many entries, as the app's store writes it.
void WriteLargePreferences(const fs::path& folder) {
    const fs::path file = folder / "XDG_CONFIG_HOME" / "tessrin" / "preferences.json";
    fs::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "{";
    for (int i = 0; i < kLargeStoreEntries; ++i) {
        out << (i == 0 ? "\n" : ",\n") << "  \"bench.entry." << i << "\": \""
            << std::string(100, 'a' + i % 26) << "\"";
    }
    out << "\n}\n";
}

// Warm starts of the app with a large preferences file against the app with an empty one, each in
// the same folders from pair to pair.
bool RunPreferencesPair(const Pairing& pairing, const fs::path& folder, bool appFirst,
                        std::map<std::string, Series>* series) {
    const Starts starts =
        RunBoth(pairing, folder / "preferences-large", folder / "preferences-empty", appFirst, Measure::Time);
    if (!starts.app || !starts.reference) {
        return false;
    }
    if (series != nullptr) {
        (*series)["preferences_large_first_page"].Add(starts.app->firstPage * 1000,
                                                      starts.reference->firstPage * 1000);
        (*series)["preferences_large_cpu"].Add(starts.app->cpu * 1000, starts.reference->cpu * 1000);
    }
    return true;
}

int RunPairs(int pairs) {
    const TempFolder folder;
    SessionBus bus(folder.Path());
    Portal portal(folder.Path());
    if (!portal.WaitUntilReady()) {
        std::fprintf(stderr, "LaunchBench: the local portal did not start\n");
        return 1;
    }
    // The app reports its first finished page as an analytics event on its console.
    const char* chosenApp = std::getenv("TESSRIN_BENCH_APP");
    const std::string appBinary = chosenApp != nullptr && *chosenApp != '\0' ? chosenApp : TESSRIN_APP_BINARY;
    const Side app{{appBinary, "--backend=desktop", "--exit-after-first-page"},
                   {"TESSRIN_TEXTS=" + portal.TextsFile()},
                   "\"page_finished\"",
                   {appBinary, "--backend=desktop", "--run-for", "600"}};
    const Side bare{{TESSRIN_BARE_WEBKIT_BINARY, portal.Url()},
                    {},
                    "load-finished",
                    {TESSRIN_BARE_WEBKIT_BINARY, "--stay", portal.Url()}};
    const Pairing launch{app, bare, {portal.Pid(), bus.Pid()}};
    const Pairing preferences{app, app, {portal.Pid(), bus.Pid()}};
    WriteLargePreferences(folder.Path() / "preferences-large");
    const auto preferencesBytes = fs::file_size(folder.Path() / "preferences-large" / "XDG_CONFIG_HOME" /
                                                "tessrin" / "preferences.json");
    const std::string load = LoadAverage();
    // A first pair, not counted, brings both programs and the engine into the page cache, and makes
    // the app store its own values beside the large file's.
    if (!RunPair(launch, folder.Path(), -1, true, nullptr) ||
        !RunPreferencesPair(preferences, folder.Path(), true, nullptr)) {
        return 1;
    }
    std::map<std::string, Series> launchSeries;
    std::map<std::string, Series> preferencesSeries;
    for (int pair = 0; pair < pairs; ++pair) {
        if (!RunPair(launch, folder.Path(), pair, pair % 2 == 0, &launchSeries) ||
            !RunPreferencesPair(preferences, folder.Path(), pair % 2 == 1, &preferencesSeries)) {
            return 1;
        }
    }
    std::printf(
        "launch, median of %d pairs (app / reference, pair by pair); priority %d; "
        "load average %s at the start, %s at the end\n",
        pairs, ::getpriority(PRIO_PROCESS, 0), load.c_str(), LoadAverage().c_str());
    for (const auto& [name, values] : launchSeries) {
        Report(name, values, "bare-WebKitGTK-window");
    }
    for (const auto& [name, values] : preferencesSeries) {
        Report(name, values, "app-empty-preferences(" + std::to_string(preferencesBytes / 1000) + "kB-file)");
    }
    return 0;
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

// A chosen priority, inherited by both sides, the X server and the portal alike: raised, it keeps
// the pairs comparable on a machine with other work, at that work's expense.
void ApplyChosenPriority() {
    const char* chosen = std::getenv("TESSRIN_BENCH_NICE");
    if (chosen == nullptr || *chosen == '\0') {
        return;
    }
    if (::setpriority(PRIO_PROCESS, 0, std::atoi(chosen)) != 0) {
        std::fprintf(stderr, "LaunchBench: cannot run at priority %s; running at %d\n", chosen,
                     ::getpriority(PRIO_PROCESS, 0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("TESSRIN_BENCH_UNDER_XVFB") == nullptr) {
        ApplyChosenPriority();
    }
    Bench::VirtualDisplay::RerunUnderXvfbIfNoDisplay(argc, argv);
    UseHeadlessEngineSettings();
    // Web and network processes outlive their program by a moment: they come to this bench to be
    // reaped, so their CPU time counts.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultPairs;
    return RunPairs(pairs);
}
