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

#include "resources/Texts.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/LoopbackServer.h"

namespace {

using E2E::Child;
using E2E::Patience;

// Holds every request for a path until the test lets it go: a portal that accepts the connection and
// then says nothing.
class SilentPortalPath {
public:
    void Serve(httplib::Server& server, const std::string& path) {
        server.Get(path, [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            asked_ = true;
            changed_.wait(lock, [this] { return released_; });
            response.set_content("too late", "text/plain");
        });
    }
    bool Asked() {
        const std::lock_guard lock(mutex_);
        return asked_;
    }
    void Release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool released_ = false;
};

class PortalStopsE2ETest : public E2E::AppRunFixture {};

TEST_F(PortalStopsE2ETest, ALinkToAPortalThatStoppedAnsweringEndsOnTheOfflinePage) {
    E2E::LoopbackServer server;
    SilentPortalPath silent;
    silent.Serve(server.Routes(), "/portal/orders/silent");
    // The first page is the portal's; once it is well settled, it follows a link the portal no longer
    // answers.
    const std::string page =
        "<!DOCTYPE html><html><head><title>portal</title><script>window.onload = () => setTimeout(() => "
        "document.getElementById('next').click(), " +
        std::to_string(Patience::Seconds(3) * 1000) +
        ");</script></head><body><h1>portal</h1><a id=\"next\" href=\"/portal/orders/silent\">orders</a>"
        "</body></html>";
    server.Routes().Get("/", [page](const httplib::Request&, httplib::Response& response) {
        response.set_content(page, "text/html");
    });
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
    const bool asked = silent.Asked();
    silent.Release();

    EXPECT_TRUE(asked) << "the link was not followed";
    EXPECT_EQ(exitCode, 0) << "the offline page did not come";
    EXPECT_TRUE(Logged(Tessrin::IOS::Texts::OfflinePageEventValue)) << "no offline page";
}

}  // namespace
