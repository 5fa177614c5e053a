#pragma once

// Runs the TessrinApp program and the local portal program, each in its own process, as a user
// would run them; the app's console, analytics events and exit code are what a test reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/DesktopBackend.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/e2e/Patience.h"

extern char** environ;

namespace E2E {

namespace fs = std::filesystem;

inline int FreePort() {
    E2E::LoopbackServer probe;
    probe.Start();
    const int port = probe.Port();
    probe.Stop();
    return port;
}

// Runs a program with arguments; the child inherits the test's environment with the extra entries: a
// NAME=VALUE entry replaces an inherited NAME, a bare NAME removes it. Given an output file, its standard
// output and error go there; given an input descriptor, its standard input is that.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment,
          const std::string& outputFile = "", int input = -1) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        const auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const bool replaced =
                std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                            [&](const std::string& extra) { return name(extra) == name(entry); });
            if (!replaced) {
                environment_.push_back(entry);
            }
        }
        for (const auto& extra : extraEnvironment) {
            if (extra.find('=') != std::string::npos) {
                environment_.push_back(extra);
            }
        }
        std::vector<char*> envp;
        for (auto& entry : environment_) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!outputFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        }
        if (input >= 0) {
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        }
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { Stop(); }

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // Where each thread of it and of its children (the engine's processes) is, on the test's error
    // output: what a run that stopped answering on another machine leaves to read. Needs gdb.
    void PrintStacks() const {
        if (pid_ <= 0) {
            return;
        }
        const std::string pid = std::to_string(pid_);
        const std::string command = "{ ps -o pid,stat,etime,wchan:24,args --pid " + pid + " --ppid " + pid +
                                    "; for p in " + pid + " $(pgrep -P " + pid +
                                    "); do timeout 60 gdb -q -batch -p $p -ex 'thread apply all bt 30' " +
                                    "2>/dev/null; done; } 1>&2";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
    }
    // The exit code, or -1 when it did not end in time (it is then killed). Callers scale the time-out
    // (Patience).
    int Wait(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Stop();
        return -1;
    }
    void Stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::vector<std::string> environment_;
};

class AppRunFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Platform::Desktop::DesktopBackend::DisplayAvailable()) {
            GTEST_SKIP() << "no display: run under xvfb-run";
        }
        // No GPU in a virtual X server: the engine draws without its accelerated compositing (ctest sets
        // this for the app too, and so does a direct run of the test program); the picture test also
        // runs the app with it. The fonts are the runs' own, so text measures the same everywhere.
        ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        ::setenv("FONTCONFIG_FILE", TESSRIN_E2E_FONTS_CONF, 0);
#ifndef TESSRIN_LOCAL_PORTAL_BINARY
        GTEST_SKIP() << "the local portal is not built";
#endif
        std::string pattern = (fs::temp_directory_path() / "tessrin-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }

    void TearDown() override {
        portal.reset();
        // What the app said is the first thing to read when a run fails on another machine.
        if (HasFailure() && !root.empty()) {
            for (const auto& line : AppOutput()) {
                std::cerr << "app: " << line << '\n';
            }
        }
        if (!root.empty()) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }

    // Starts the local portal on a free port, with more arguments if given; the texts file then
    // points the app at it.
    void StartPortal(const std::vector<std::string>& portalArguments = {}) {
#ifdef TESSRIN_LOCAL_PORTAL_BINARY
        const int port = FreePort();
        portalPort = port;
        std::vector<std::string> arguments{TESSRIN_LOCAL_PORTAL_BINARY, "--port", std::to_string(port),
                                           "--texts-out", TextsFile()};
        arguments.insert(arguments.end(), portalArguments.begin(), portalArguments.end());
        portal = std::make_unique<Child>(arguments, std::vector<std::string>{});
        ASSERT_TRUE(portal->Started());
        httplib::Client client("127.0.0.1", port);
        const auto deadline = std::chrono::steady_clock::now() + Patience::Of(10);
        while (!(client.Get("/__recorded") && fs::exists(TextsFile()))) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the local portal did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
#endif
    }

    std::string TextsFile() const {
        return (root / "texts.json").string();
    }

    // The app's exit code; what it printed is then in AppOutput().
    int RunApp(const std::vector<std::string>& extraArguments, std::vector<std::string> arguments = {},
               const std::vector<std::string>& extraEnvironment = {}) {
        arguments.insert(arguments.end(), {TESSRIN_APP_BINARY, "--backend=desktop"});
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        Child app(arguments, AppEnvironment(extraEnvironment), (root / "app-output.txt").string());
        EXPECT_TRUE(app.Started());
        return app.Wait(Patience::Of(45));
    }

    std::vector<std::string> AppEnvironment(const std::vector<std::string>& extraEnvironment = {}) const {
        std::vector<std::string> environment{
            "TESSRIN_TEXTS=" + TextsFile(), "XDG_DATA_HOME=" + (root / "data").string(),
            "XDG_CONFIG_HOME=" + (root / "config").string(), "XDG_CACHE_HOME=" + (root / "cache").string()};
        environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
        return environment;
    }

    std::vector<std::string> AppOutput() const {
        std::vector<std::string> lines;
        std::ifstream in(root / "app-output.txt");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<nlohmann::json> AnalyticsEvents() const {
        std::vector<nlohmann::json> events;
        std::ifstream in(root / "data" / "tessrin" / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            events.push_back(nlohmann::json::parse(line, nullptr, false));
        }
        return events;
    }

    bool Logged(const std::string& value) const {
        for (const auto& event : AnalyticsEvents()) {
            const auto& parameters = event["parameters"];
            if (!parameters.is_object()) {
                continue;
            }
            for (const auto& [key, text] : parameters.items()) {
                if (text.is_string() && text.get<std::string>().find(value) != std::string::npos) {
                    return true;
                }
            }
        }
        return false;
    }

    int LocalPortalPort() const {
        return portalPort;
    }

    fs::path root;
    std::unique_ptr<Child> portal;
    int portalPort = 0;
};

}  // namespace E2E
