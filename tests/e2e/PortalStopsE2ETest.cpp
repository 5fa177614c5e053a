// A portal that stops answering in the middle of a session, as the app on the desktop meets it: the
// next portal link gets the slow-load watchdog, and the offline page comes instead of nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/LoopbackServer.h"

namespace {

using E2E::Child;
using E2E::Patience;

// A portal that serves its first page, then stops answering at the first request for anything else: it
// accepts every connection and says nothing until the test lets it go.
class StoppingPortal {
public:
    explicit StoppingPortal(std::string firstPage) : firstPage_(std::move(firstPage)) {}

    void Serve(httplib::Server& server) {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            if (request.path == "/" && !stopped_) {
                response.set_content(firstPage_, "text/html");
                return;
            }
            stopped_ = true;
            silentPaths_.push_back(request.path);
            changed_.wait(lock, [this] { return released_; });
            response.set_content("too late", "text/plain");
        });
    }
    std::vector<std::string> SilentPaths() {
        const std::lock_guard lock(mutex_);
        return silentPaths_;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    const std::string firstPage_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool released_ = false;
    std::vector<std::string> silentPaths_;
};

class PortalStopsE2ETest : public E2E::AppRunFixture {};

TEST_F(PortalStopsE2ETest, ALinkToAPortalThatStoppedAnsweringEndsOnTheOfflinePage) {
    // Once well settled, the first page follows a link, which the portal no longer answers.
    const std::string page =
        "<!DOCTYPE html><html><head><title>portal</title><script>window.onload = () => setTimeout(() => "
        "document.getElementById('next').click(), " +
        std::to_string(Patience::Seconds(3) * 1000) +
        ");</script></head><body><h1>portal</h1><a id=\"next\" href=\"/portal/orders\">orders</a>"
        "</body></html>";
    StoppingPortal portal(page);
    E2E::LoopbackServer server;
    portal.Serve(server.Routes());
    server.Start();
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", server.Url("")}};
    }

    // The load timer's two minutes are the app's own and take no scale.
    const auto timerSeconds = std::chrono::seconds(120);
    Child app({TESSRIN_APP_BINARY, "--backend=desktop", "--run-for",
               std::to_string(timerSeconds.count() + Patience::Seconds(60)), "--until-url",
               Tessrin::IOS::Texts::OfflinePageFileName},
              AppEnvironment(), (root / "app-output.txt").string());
    ASSERT_TRUE(app.Started());
    const int exitCode = app.Wait(timerSeconds + Patience::Of(70));
    const auto silentPaths = portal.SilentPaths();
    portal.Release();

    ASSERT_FALSE(silentPaths.empty());
    EXPECT_EQ(silentPaths.front(), "/portal/orders") << "the link was not followed first";
    EXPECT_EQ(exitCode, 0) << "the offline page did not come";
    EXPECT_TRUE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) << "no offline page";
}

// A portal that can be stopped, so that its port refuses connections, and started again on the same
// port. Its pages walk through two pages of the history by themselves; the last one follows a link a few
// seconds after it has loaded, by which time the test has stopped the portal.
class RestartablePortal {
public:
    explicit RestartablePortal(int linkDelayMilliseconds) : linkDelay_(linkDelayMilliseconds) {}
    ~RestartablePortal() { Stop(); }

    void Start() {
        server_ = std::make_unique<httplib::Server>();
        server_->set_keep_alive_max_count(1);
        server_->set_logger([this](const httplib::Request& request, const httplib::Response&) {
            const std::lock_guard lock(mutex_);
            served_.push_back(request.path);
        });
        Serve("/", "home", "/portal/news", 300);
        Serve("/portal/news", "news", "/portal/app", 300);
        Serve("/portal/app", "app", "/portal/app/linked", 300);
        Serve("/portal/app/linked", "linked", "/portal/orders/asked", linkDelay_);
        Serve("/portal/orders/asked", "asked", "", 0);
        if (port_ == 0) {
            port_ = server_->bind_to_any_port("127.0.0.1");
        } else {
            ASSERT_TRUE(server_->bind_to_port("127.0.0.1", port_)) << "the port was taken meanwhile";
        }
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Stop() {
        if (server_) {
            server_->stop();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        server_.reset();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool Served(const std::string& path) {
        const std::lock_guard lock(mutex_);
        return std::find(served_.begin(), served_.end(), path) != served_.end();
    }

private:
    // A light page that clicks its link after the delay (none without a link).
    void Serve(const std::string& path, const std::string& title, const std::string& next, int delay) {
        const std::string click =
            next.empty()
                ? ""
                : "setTimeout(() => document.getElementById('next').click(), " + std::to_string(delay) + ");";
        const std::string html = "<!DOCTYPE html><html><head><title>" + title +
                                 "</title><script>window.onload = () => {" + click +
                                 "};</script></head><body><h1>" + title + "</h1><a id=\"next\" href=\"" +
                                 next + "\">next</a></body></html>";
        server_->Get(path, [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html");
        });
    }

    const int linkDelay_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<std::string> served_;
};

// Two pages deep into the history the portal stops; the page's link is refused. The offline page comes,
// stays while the portal is down (no step back to an older page), keeps trying, and once the portal is
// started again opens the page the link asked for.
TEST_F(PortalStopsE2ETest, APortalStoppedMidSessionAndStartedAgainEndsOnThePageAskedFor) {
    RestartablePortal portal(Patience::Seconds(4) * 1000);
    portal.Start();
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", portal.Url("")}};
    }
    Child app({TESSRIN_APP_BINARY, "--backend=desktop", "--run-for", E2E::Patience::Argument(90),
               "--until-url", "/portal/orders/asked"},
              AppEnvironment(), (root / "app-output.txt").string());
    ASSERT_TRUE(app.Started());

    const auto waitFor = [](const std::function<bool()>& done, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + Patience::Of(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return portal.Served("/portal/app/linked"); }, 30))
        << "the pages were not walked";
    portal.Stop();
    ASSERT_TRUE(waitFor([&] { return Logged(Tessrin::IOS::Texts::OfflinePageEventValue); }, 20))
        << "no offline page after the refused link";
    // The page's first tries meet the stopped portal: it must keep trying.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    EXPECT_FALSE(portal.Served("/portal/orders/asked"));
    portal.Start();

    EXPECT_EQ(app.Wait(Patience::Of(90)), 0) << "the page asked for was not reached";
    EXPECT_TRUE(portal.Served("/portal/orders/asked"));
    for (const auto& line : AppOutput()) {
        EXPECT_EQ(line.find(Tessrin::IOS::Texts::CommitNavigationLogPrefix + "BackForward"),
                  std::string::npos)
            << "went back in the history: " << line;
    }
}

// The portal is down when the app starts: its first load is refused, and the offline page comes at once,
// not after the launch timer's two minutes (the run is given less than that). Started again, the portal
// gets the page the launch asked for, its origin, whose page then walks on by itself.
TEST_F(PortalStopsE2ETest, APortalDownAtLaunchShowsTheOfflinePageAtOnceAndItReturnsOnceThePortalAnswers) {
    RestartablePortal portal(300);
    portal.Start();
    portal.Stop();
    {
        std::ofstream texts(TextsFile());
        texts << nlohmann::json{{"BaseUrlEnvironment0", portal.Url("")}};
    }
    // Short of the timer's two minutes, whatever the machine's load: the app's own times take no scale.
    Child app({TESSRIN_APP_BINARY, "--backend=desktop", "--run-for", "110", "--until-url", "/portal/news"},
              AppEnvironment(), (root / "app-output.txt").string());
    ASSERT_TRUE(app.Started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no offline page before the launch timer's";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(portal.Served("/"));
    portal.Start();

    EXPECT_EQ(app.Wait(std::chrono::seconds(120)), 0) << "the page asked for was not reached in time";
    EXPECT_TRUE(portal.Served("/"));
}

}  // namespace
