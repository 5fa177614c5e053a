// The load timer's slow-load text as the app itself draws it on the desktop, a minute into a load: on
// the launch screen when the portal's first page fails at start (not for want of a portal, which brings
// the offline page at once), and over a light portal page whose link hangs. The
// app runs in this process on the desktop backend (one test per process), so the pictures are the
// window's own, drawn with the runs' pinned fonts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "shell/AppDelegate.h"
#include "shell/Program.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/LoopbackServer.h"
#include "tests/e2e/LoopbackSocket.h"
#include "tests/e2e/WindowPicture.h"
#include "web/ActivityIndicator.h"
#include "web/TessrinWkController.h"

namespace {

using namespace std::chrono_literals;
using E2E::CountPixels;
using E2E::Rgb;
using Tessrin::IOS::AppDelegate;
using Tessrin::IOS::Texts;
using Tessrin::IOS::Views::TessrinWkController;

bool Light(Rgb p) {
    return p.red + p.green + p.blue > 600;
}
bool Dark(Rgb p) {
    return p.red + p.green + p.blue < 200;
}

// A portal that takes each connection and closes it before any answer: its first page fails at once, and
// not because the portal cannot be reached.
class ClosingPortal {
public:
    ClosingPortal() {
        thread_ = std::thread([this] {
            for (int connection; (connection = listener_.Accept()) >= 0;) {
                ::close(connection);
            }
        });
    }
    ~ClosingPortal() {
        listener_.Shutdown();
        thread_.join();
    }
    ClosingPortal(const ClosingPortal&) = delete;
    ClosingPortal& operator=(const ClosingPortal&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(listener_.Port()); }

private:
    E2E::LoopbackSocket listener_;
    std::thread thread_;
};

class SlowLoadPictureTest : public E2E::DesktopFixture {
protected:
    void TearDown() override {
        // The app's views and web view go before the toolkit does.
        TessrinWkController::SharedWebView.reset();
        TessrinWkController::LaunchOverlay.reset();
        Platform::Application::Shared().SetKeyWindow(nullptr);
        AppDelegate::Window.reset();
        DesktopFixture::TearDown();
    }

    void PointAppAt(const std::string& baseUrl) {
        const auto texts = root / "texts.json";
        std::ofstream(texts) << nlohmann::json{{"BaseUrlEnvironment0", baseUrl}};
        ::setenv("TESSRIN_TEXTS", texts.c_str(), 1);
        Texts::LoadOverridesFromEnvironment();
    }

    static TessrinWkController* Container() {
        const auto delegate =
            std::dynamic_pointer_cast<AppDelegate>(Platform::Application::Shared().Delegate());
        return delegate ? delegate->WebContainer.get() : nullptr;
    }
    static bool SlowLoadTextShown() {
        const auto* container = Container();
        return container != nullptr && container->StatusLabel && !container->StatusLabel->Hidden() &&
               container->StatusLabel->Text() == container->SlowLoadText;
    }

    // Launches the app and runs it until the load timer's first tick has shown the slow-load text, then,
    // a second later, saves a picture of the window. The minute is the app's own: no scale.
    std::string LaunchAndPictureTheSlowLoadText(const std::string& name) {
        auto& loop = backend->Loop();
        const std::string path = (root / name).string();
        std::shared_ptr<Platform::Timer> picture;
        const auto poll = loop.StartRepeating(100ms, [&] {
            if (picture || !SlowLoadTextShown()) {
                return;
            }
            picture = loop.PostAfter(1s, [&] {
                // A turning spinner over a window this large keeps the toolkit busy drawing, and the
                // picture waits for it to be idle: the activity overlay stays, its spinner stands still.
                if (const auto& overlay = Tessrin::IOS::Controls::ActivityIndicator::Current) {
                    overlay->Spinner->StopAnimating();
                }
                saved = backend->SaveWindowPng(path);
                loop.Quit();
            });
        });
        const auto deadline = loop.PostAfter(60s + E2E::Patience::Of(30), [&] { loop.Quit(); });
        Tessrin::IOS::Program::Main(0, nullptr);
        poll->Invalidate();
        deadline->Invalidate();
        // For a look at what the test saw: TESSRIN_E2E_PICTURES names a folder to keep the pictures in.
        if (const char* keep = std::getenv("TESSRIN_E2E_PICTURES");
            keep != nullptr && *keep != '\0' && saved) {
            std::error_code ignored;
            std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                       std::filesystem::copy_options::overwrite_existing, ignored);
        }
        return path;
    }

    // The text can be read where the status label lies (the lowest fifth of the window): light text on a
    // dark background of its own (the launch screen's, or the label's over a page).
    void ExpectReadableSlowLoadText(const std::string& picture) {
        ASSERT_TRUE(saved) << "the slow-load text did not come";
        const auto size = E2E::PictureSize(picture);
        const Platform::Rect label{0, size.height / 5 * 4, size.width, size.height / 5};
        EXPECT_GT(CountPixels(picture, label, Light), 300) << "no text is drawn";
        EXPECT_GT(CountPixels(picture, label, Dark), label.width * label.height / 2)
            << "no dark background behind the light text";
    }

    // Most of the window above the status label passes the test.
    static bool MostOfTheRestIs(const std::string& picture, bool (*test)(Rgb)) {
        const auto size = E2E::PictureSize(picture);
        return CountPixels(picture, {0, 0, size.width, size.height / 5 * 4}, test) >
               size.width * size.height / 2;
    }

    bool saved = false;
};

// The first page fails at start: a minute later the launch screen shows the slow-load text.
TEST_F(SlowLoadPictureTest, TheLaunchScreenShowsTheSlowLoadTextWhenTheFirstPageFails) {
    const ClosingPortal portal;
    PointAppAt(portal.Url());
    const auto picture = LaunchAndPictureTheSlowLoadText("launch-screen.png");
    ExpectReadableSlowLoadText(picture);
    ASSERT_FALSE(TessrinWkController::LaunchOverlay->Hidden()) << "no longer the launch screen";
    EXPECT_TRUE(MostOfTheRestIs(picture, Dark)) << "the launch screen is not on top";
}

// A light portal page whose link hangs: a minute into that load the text shows over the page (and the
// activity overlay's veil), on a background of its own, and can be read.
TEST_F(SlowLoadPictureTest, TheSlowLoadTextOverALightPortalPageCanBeRead) {
    E2E::LoopbackServer server;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    server.Routes().Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><html><head><style>body { background: #ffffff; margin: 0; }</style><script>"
            "window.onload = () => setTimeout(() => document.getElementById('next').click(), 1000);"
            "</script></head><body><a id=\"next\" href=\"/portal/hanging\">next</a></body></html>",
            "text/html");
    });
    server.Routes().Get("/portal/hanging", [&](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
        response.set_content("too late", "text/plain");
    });
    server.Start();
    PointAppAt(server.Url(""));

    const auto picture = LaunchAndPictureTheSlowLoadText("over-page.png");
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    ExpectReadableSlowLoadText(picture);
    ASSERT_TRUE(TessrinWkController::LaunchOverlay->Hidden()) << "not over the page";
    EXPECT_FALSE(MostOfTheRestIs(picture, Dark)) << "the page is not shown above the text";
}

}  // namespace
