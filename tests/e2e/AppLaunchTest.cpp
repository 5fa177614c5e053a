// The application itself on the desktop backend: the TessrinApp program against the local portal
// program, each in its own process, as a user would run them.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/DesktopBackend.h"
#include "resources/Texts.h"
#include "tests/e2e/LoopbackServer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

int FreePort() {
    E2E::LoopbackServer probe;
    probe.Start();
    const int port = probe.Port();
    probe.Stop();
    return port;
}

// Runs a program with arguments; the child inherits the test's environment plus the extra entries.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        for (char** e = environ; *e != nullptr; ++e) {
            environment_.emplace_back(*e);
        }
        environment_.insert(environment_.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> envp;
        for (auto& entry : environment_) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
    }
    ~Child() { Stop(); }

    bool Started() const { return pid_ > 0; }
    // The exit code, or -1 when it did not end in time (it is then killed).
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

class AppLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Platform::Desktop::DesktopBackend::DisplayAvailable()) {
            GTEST_SKIP() << "no display: run under xvfb-run";
        }
#ifndef TESSRIN_LOCAL_PORTAL_BINARY
        GTEST_SKIP() << "the local portal is not built";
#endif
        std::string pattern = (fs::temp_directory_path() / "tessrin-app-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }

    void TearDown() override {
        portal.reset();
        if (!root.empty()) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }

    // Starts the local portal on a free port; the texts file then points the app at it.
    void StartPortal() {
#ifdef TESSRIN_LOCAL_PORTAL_BINARY
        const int port = FreePort();
        portal = std::make_unique<Child>(
            std::vector<std::string>{TESSRIN_LOCAL_PORTAL_BINARY, "--port", std::to_string(port),
                                     "--texts-out", TextsFile()},
            std::vector<std::string>{});
        ASSERT_TRUE(portal->Started());
        httplib::Client client("127.0.0.1", port);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(client.Get("/__recorded") && fs::exists(TextsFile()))) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the local portal did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
#endif
    }

    std::string TextsFile() const {
        return (root / "texts.json").string();
    }

    int RunApp(const std::vector<std::string>& extraArguments) {
        std::vector<std::string> arguments{TESSRIN_APP_BINARY, "--backend=desktop"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        Child app(arguments, {"TESSRIN_TEXTS=" + TextsFile(), "XDG_DATA_HOME=" + (root / "data").string(),
                              "XDG_CONFIG_HOME=" + (root / "config").string(),
                              "XDG_CACHE_HOME=" + (root / "cache").string()});
        EXPECT_TRUE(app.Started());
        return app.Wait(std::chrono::seconds(45));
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

    fs::path root;
    std::unique_ptr<Child> portal;
};

std::size_t DistinctColours(const std::string& path) {
    GError* error = nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf == nullptr) {
        g_error_free(error);
        return 0;
    }
    std::set<std::uint32_t> colours;
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); y += 3) {
        for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); x += 3) {
            const guchar* p =
                pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
            colours.insert((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
    }
    g_object_unref(pixbuf);
    return colours.size();
}

TEST_F(AppLaunchTest, LaunchesToTheFirstPortalPageAndItsPictureIsNotBlank) {
    StartPortal();
    const auto picture = (root / "first-page.png").string();
    ASSERT_EQ(RunApp({"--screenshot", picture, "--first-page-timeout", "30"}), 0);
    ASSERT_TRUE(fs::exists(picture));
    EXPECT_GT(DistinctColours(picture), 8U) << "the window picture is blank";
    EXPECT_FALSE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) << "the offline page was shown";
}

TEST_F(AppLaunchTest, ShowsTheOfflinePageWhenThePortalIsDownAtLaunch) {
    // Texts that point at a port where nothing listens.
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{
            {"BaseUrlEnvironment0", "http://127.0.0.1:" + std::to_string(FreePort()) + "/portal/"}};
    }
    ASSERT_EQ(RunApp({"--exit-after-first-page", "--first-page-timeout", "30"}), 0);
    EXPECT_TRUE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) << "no offline page";
}

}  // namespace
