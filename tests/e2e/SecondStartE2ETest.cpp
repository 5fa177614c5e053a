// A second start of the TessrinApp program while the app runs, under a real window manager (openbox):
// what it hands over reaches the running app as text it can use at once, what it cannot hand over is
// refused with the reason, and the running window comes to the front, de-iconified and focused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/Patience.h"
#include "tests/e2e/SingleInstanceFixture.h"
// Last: Xlib's macros.
#include "tests/e2e/WindowManager.h"

namespace {

namespace fs = std::filesystem;
using E2E::Patience;
using E2E::WindowManager;

constexpr const char* kNotificationText = "from the local portal is ready";

// A pipe whose read end a child takes as its standard input; the test holds the write end.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(ends_.data(), O_CLOEXEC), 0); }
    ~Pipe() {
        CloseWriteEnd();
        ::close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return ends_[0]; }
    void Write(const std::string& text) {
        EXPECT_EQ(::write(ends_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void CloseWriteEnd() {
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ends_[1] = -1;
        }
    }

private:
    std::array<int, 2> ends_{-1, -1};
};

class SecondStartE2ETest : public E2E::SingleInstanceFixture {
protected:
    void SetUp() override {
        SingleInstanceFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(manager.Start()) << "openbox did not start (scripts/setup installs it)";
        StartPortal();
        StartBus();
    }

    void TearDown() override {
        app.reset();
        SingleInstanceFixture::TearDown();
    }

    // The app, and its main window once the window manager has it.
    void StartAppWithItsWindow(const std::vector<std::string>& watch, int input = -1) {
        StartApp(watch, input);
        ASSERT_TRUE(
            WindowManager::WaitFor([&] { return (main = manager.MainWindow("TessrinApp")).has_value(); }, 30))
            << "the app's window did not come up";
    }

    std::string PortalUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(LocalPortalPort()) + path;
    }

    // The local portal's notification payload, as its page offers it for download.
    std::string NotificationPayload() {
        httplib::Client client("127.0.0.1", LocalPortalPort());
        const auto payload = client.Get("/__push/alert.json");
        EXPECT_TRUE(payload);
        return payload ? payload->body : "";
    }

    // The main window shows: not iconified, on top and with the keyboard (its own or its dialog's).
    bool InFront() {
        const auto ours = [&](const auto& has) {
            if (has(*main)) {
                return true;
            }
            for (const Window dialog : manager.DialogsOf(*main)) {
                if (has(dialog)) {
                    return true;
                }
            }
            return false;
        };
        return !manager.IsIconified(*main) && ours([&](Window w) { return manager.IsActive(w); }) &&
               ours([&](Window w) { return manager.IsTopmost(w); });
    }

    WindowManager manager;
    std::optional<Window> main;
};

// A notification file that never ends (a FIFO nobody writes to, a pipe held open) is refused by the
// invocation given it, within its time limit; a picture only the starting app could take is refused;
// and the running app, never handed the path, opens the next link at once.
TEST_F(SecondStartE2ETest, WhatASecondStartCannotHandOverIsRefusedAndTheAppAnswersTheNextLink) {
    StartAppWithItsWindow({"--until-url", "/portal/app/linked"});

    const std::string fifo = (root / "never-written").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Send({"--notify", fifo}), 2) << SenderOutput();
    EXPECT_NE(SenderOutput().find("the notification was not delivered: the notification payload " + fifo +
                                  " did not end within 5 seconds"),
              std::string::npos)
        << SenderOutput();

    Pipe held;
    held.Write(R"({"aps": )");
    EXPECT_EQ(Send({"--notify", "/dev/stdin"}, held.ReadEnd()), 2) << SenderOutput();
    EXPECT_NE(SenderOutput().find("/dev/stdin did not end within 5 seconds"), std::string::npos)
        << SenderOutput();

    const std::string picture = (root / "second.png").string();
    EXPECT_EQ(Send({"--screenshot", picture}), 2);
    EXPECT_NE(
        SenderOutput().find("TessrinApp already runs, and --screenshot acts only on an app this command "
                            "starts: nothing was sent to it"),
        std::string::npos)
        << SenderOutput();
    EXPECT_FALSE(fs::exists(picture));

    EXPECT_EQ(Send({"--open", PortalUrl("/portal/app/linked")}), 0) << SenderOutput();
    EXPECT_EQ(app->Wait(Patience::Of(45)), 0) << "the running app did not open the link";
}

// printf '{...}' | TessrinApp --notify /dev/stdin: the sender reads its own standard input; the running
// app, whose standard input is a pipe that stays open, gets the text and shows the alert.
TEST_F(SecondStartE2ETest, ANotificationPipedToASecondStartShowsItsAlert) {
    Pipe appInput;
    StartAppWithItsWindow({"--until-alert", kNotificationText}, appInput.ReadEnd());

    Pipe piped;
    piped.Write(NotificationPayload());
    piped.CloseWriteEnd();
    EXPECT_EQ(Send({"--notify", "/dev/stdin"}, piped.ReadEnd()), 0) << SenderOutput();
    EXPECT_EQ(app->Wait(Patience::Of(45)), 0) << "no alert with the notification's text";
}

// With the window iconified, a link, a notification and a plain second start each bring it back to the
// front; the plain start says so.
TEST_F(SecondStartE2ETest, ASecondStartBringsTheIconifiedWindowToTheFront) {
    StartAppWithItsWindow({});
    const std::string payload = (root / "alert.json").string();
    std::ofstream(payload) << NotificationPayload();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        const char* said;
    } cases[] = {
        {"plain", {}, "TessrinApp already runs: its window was brought to the front"},
        {"link", {"--open", PortalUrl("/portal/app/linked")}, ""},
        // Last: its alert stays open over the window.
        {"notification", {"--notify", payload}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        manager.Iconify(*main);
        ASSERT_TRUE(WindowManager::WaitFor([&] { return manager.IsIconified(*main); }))
            << "the window manager did not iconify the window";
        EXPECT_EQ(Send(c.arguments), 0) << SenderOutput();
        EXPECT_NE(SenderOutput().find(c.said), std::string::npos) << SenderOutput();
        EXPECT_TRUE(WindowManager::WaitFor([&] { return InFront(); }))
            << "iconified: " << manager.IsIconified(*main) << ", active: " << manager.IsActive(*main);
    }
}

}  // namespace
