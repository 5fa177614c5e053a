// The app's web content process ends under a loaded portal page, as a crash or `kill -9` ends it: the
// page comes back by itself and its next link loads. A process that dies at once every time it comes
// back ends on the offline page, which returns to the portal once the process lives again.
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/e2e/WindowManager.h"

namespace {

using E2E::Child;
using E2E::Patience;
using E2E::WindowManager;

// A field of /proc/PID/stat after the command's closing parenthesis (0: the state).
std::string StatField(pid_t pid, int index) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return "";
    }
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 0; i <= index && fields >> field; ++i) {
    }
    return field;
}

std::string Command(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool Descends(pid_t pid, pid_t ancestor) {
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        if (pid == ancestor) {
            return true;
        }
        pid = static_cast<pid_t>(std::atoi(StatField(pid, 1).c_str()));
    }
    return false;
}

// The engine's web content processes under the app (the engine names them so; the kernel keeps the
// first 15 characters).
std::vector<pid_t> WebProcessesOf(pid_t app) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return found;
    }
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && Command(pid).rfind("WebKitWebProces", 0) == 0 && Descends(pid, app)) {
            found.push_back(pid);
        }
    }
    ::closedir(proc);
    return found;
}

// Kills the app's web processes (SIGKILL, as a crash ends them); how many it killed.
int KillWebProcesses(pid_t app) {
    int killed = 0;
    for (const pid_t pid : WebProcessesOf(app)) {
        killed += ::kill(pid, SIGKILL) == 0 ? 1 : 0;
    }
    return killed;
}

// The portal's home page tells the test each time it has loaded; once the test asks, it follows its
// link as soon as it has loaded. Nothing is cached, so every load reaches the portal.
class CountingPortal {
public:
    void Serve(httplib::Server& server) {
        server.Get("/", [this](const httplib::Request&, httplib::Response& response) {
            if (const auto loading = OnLoading()) {
                loading();
            }
            const std::string follow =
                followLink_ ? "document.getElementById('next').click();" : std::string();
            response.set_header("Cache-Control", "no-store");
            response.set_content(
                "<!DOCTYPE html><html><head><title>home</title><script>window.onload = () "
                "=> fetch('/loaded', {cache: 'no-store'}).then(() => {" +
                    follow +
                    "});</script></head><body><h1>home</h1><a id=\"next\" "
                    "href=\"/portal/next\">next</a></body></html>",
                "text/html");
        });
        server.Get("/loaded", [this](const httplib::Request&, httplib::Response& response) {
            ++loads_;
            response.set_header("Cache-Control", "no-store");
            response.set_content("ok", "text/plain");
        });
        server.Get("/portal/next", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<!DOCTYPE html><html><body><h1>next</h1></body></html>", "text/html");
        });
    }
    int Loads() const { return loads_; }
    void FollowLink() { followLink_ = true; }
    // Runs as the page's request arrives, before it is answered: the page's web process is up by then.
    void WhileLoading(std::function<void()> work) {
        const std::lock_guard lock(mutex_);
        onLoading_ = std::move(work);
    }

private:
    std::function<void()> OnLoading() {
        const std::lock_guard lock(mutex_);
        return onLoading_;
    }

    std::mutex mutex_;
    std::function<void()> onLoading_;
    std::atomic<int> loads_ = 0;
    std::atomic<bool> followLink_ = false;
};

class WebProcessLossE2ETest : public E2E::AppRunFixture {
protected:
    void StartApp() {
        portal.Serve(server.Routes());
        server.Start();
        {
            std::ofstream texts(TextsFile());
            texts << nlohmann::json{{"BaseUrlEnvironment0", server.Url("")}};
        }
        app = std::make_unique<Child>(
            std::vector<std::string>{TESSRIN_APP_BINARY, "--backend=desktop", "--run-for",
                                     Patience::Argument(60), "--until-url", "/portal/next"},
            AppEnvironment(), (root / "app-output.txt").string());
        ASSERT_TRUE(app->Started());
        ASSERT_TRUE(WindowManager::WaitFor([&] { return portal.Loads() > 0; }, 30))
            << "the portal page did not load";
        ASSERT_TRUE(WindowManager::WaitFor([&] { return !WebProcessesOf(app->Pid()).empty(); }, 10));
    }
    std::string Output() const {
        std::string text;
        for (const auto& line : AppOutput()) {
            text += line + "\n";
        }
        return text;
    }
    bool Printed(const std::string& text) {
        const auto lines = AppOutput();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    CountingPortal portal;
    E2E::LoopbackServer server;
    std::unique_ptr<Child> app;
};

TEST_F(WebProcessLossE2ETest, AKilledWebProcessBringsThePageBackAndItsNextLinkLoads) {
    StartApp();
    const int loads = portal.Loads();
    portal.FollowLink();
    ASSERT_GT(KillWebProcesses(app->Pid()), 0);

    EXPECT_EQ(app->Wait(Patience::Of(70)), 0) << "the next link did not load";
    EXPECT_GT(portal.Loads(), loads) << "the page did not come back";
    EXPECT_TRUE(Printed("Web content process ended"));
    EXPECT_FALSE(Printed(Tessrin::IOS::Texts::LostPageGivenUpLogText));
}

// The page takes its web process down every time it loads: every process that comes to load it is
// killed as the page is asked for, until the app gives up on the page. (A process killed while it is
// still being started is another matter: the engine ends the whole app then.)
TEST_F(WebProcessLossE2ETest, AWebProcessThatDiesAtOnceEveryTimeEndsOnTheOfflinePageThenThePageReturns) {
    StartApp();
    portal.FollowLink();
    const auto killed = std::make_shared<std::atomic<int>>(0);
    const pid_t pid = app->Pid();
    portal.WhileLoading([this, pid, killed] {
        if (!Printed(Tessrin::IOS::Texts::LostPageGivenUpLogText)) {
            *killed += KillWebProcesses(pid);
        }
    });
    *killed += KillWebProcesses(pid);
    const bool gaveUp =
        WindowManager::WaitFor([&] { return Printed(Tessrin::IOS::Texts::LostPageGivenUpLogText); }, 30);
    ASSERT_TRUE(gaveUp) << "the app kept loading the page (" << *killed << " processes killed):\n"
                        << Output();
    EXPECT_GE(*killed, 2);

    // The offline page finds the portal answering and opens the page again, whose link then loads.
    EXPECT_EQ(app->Wait(Patience::Of(70)), 0) << "the page did not return";
    EXPECT_TRUE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue));
}

}  // namespace
