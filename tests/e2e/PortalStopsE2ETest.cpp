// A portal that stops answering in the middle of a session, as the app on the desktop meets it: the
// next portal link gets the slow-load watchdog, and the offline page comes instead of nothing.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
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

}  // namespace
