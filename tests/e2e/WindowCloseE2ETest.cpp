// The TessrinApp program under a real window manager (openbox), with an alert open over its window: the
// window manager's close of the main window ends the app as it does without the alert, and each alert
// answers alt+F4 and its title bar's close with the button that only dismisses it, or stays without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/Patience.h"
// Last: Xlib's macros.
#include "tests/e2e/WindowManager.h"

namespace {

namespace fs = std::filesystem;
using E2E::Child;
using E2E::Patience;
using E2E::WindowManager;

constexpr const char* kTitle = "TessrinApp";

class WindowCloseE2ETest : public E2E::AppRunFixture {
protected:
    void SetUp() override {
        AppRunFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(manager.Start()) << "openbox did not start (scripts/setup installs it)";
    }

    void TearDown() override {
        app.reset();
        AppRunFixture::TearDown();
    }

    // Starts the app on the local portal, whose first page is the given one, and waits for its window
    // with a dialog over it.
    void StartAppWithAnAlert(const std::string& firstPage, const std::vector<std::string>& arguments = {}) {
        StartPortal({"--home", firstPage});
        std::vector<std::string> command{TESSRIN_APP_BINARY, "--backend=desktop"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        // No session bus: the app runs on its own, and links for the system are only written down.
        app = std::make_unique<Child>(
            command, AppEnvironment({"DBUS_SESSION_BUS_ADDRESS", "TESSRIN_RECORD_SYSTEM_LINKS=1"}),
            (root / "app-output.txt").string());
        ASSERT_TRUE(app->Started());
        ASSERT_TRUE(
            WindowManager::WaitFor([&] { return (main = manager.MainWindow(kTitle)).has_value(); }, 30))
            << "the app's window did not come up";
        ASSERT_TRUE(WindowManager::WaitFor([&] { return Dialog().has_value(); }, 30)) << "no alert came up";
    }

    std::optional<Window> Dialog() {
        const auto dialogs = manager.DialogsOf(*main);
        return dialogs.empty() ? std::nullopt : std::optional<Window>(dialogs.back());
    }

    bool SystemLinkRecorded() const {
        const auto lines = AppOutput();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("System link recorded") != std::string::npos;
        });
    }

    // The main window closed by the window manager: the app ends by itself, normally.
    void CloseTheMainWindowAndExpectTheEnd() {
        manager.Close(*main);
        EXPECT_EQ(app->Wait(Patience::Of(20)), 0) << "the app did not end when its window was closed";
        for (const auto& entry :
             fs::recursive_directory_iterator(root / "data", fs::directory_options::none)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".download-")) << entry.path();
        }
    }

    WindowManager manager;
    std::unique_ptr<Child> app;
    std::optional<Window> main;
};

struct AlertKind {
    const char* name;
    const char* firstPage;
    bool notification;
};

class WindowCloseWithAnAlertE2ETest : public WindowCloseE2ETest,
                                      public ::testing::WithParamInterface<AlertKind> {};

TEST_P(WindowCloseWithAnAlertE2ETest, TheWindowManagersCloseOfTheMainWindowEndsTheApp) {
    std::vector<std::string> arguments;
    if (GetParam().notification) {
        const auto payload = root / "alert.json";
        std::ofstream(payload) << R"({"aps": {"alert": "Your order has shipped"}})";
        arguments = {"--notify", payload.string()};
    }
    StartAppWithAnAlert(GetParam().firstPage, arguments);
    CloseTheMainWindowAndExpectTheEnd();
    EXPECT_FALSE(SystemLinkRecorded()) << "closing the window pressed a button";
}

INSTANTIATE_TEST_SUITE_P(
    EachKindOfAlert, WindowCloseWithAnAlertE2ETest,
    ::testing::Values(AlertKind{"ForcedUpdate", "/portal/start?update=forced", false},
                      AlertKind{"OptionalUpdate", "/portal/start?update=optional", false},
                      AlertKind{"ConfirmPanel", "/portal/start?exchange=confirm", false},
                      AlertKind{"Notification", "/portal/start", true}),
    [](const ::testing::TestParamInfo<AlertKind>& info) { return std::string(info.param.name); });

// The update offer's Close only dismisses it: alt+F4 and the title bar's close press it, and its
// dialog has a title bar with that close. The forced update has no such button: both leave it up,
// open nothing, and its dialog shows no title bar, so no close button that does nothing.
TEST_F(WindowCloseE2ETest, AnAlertAnswersAltF4AndItsCloseOnlyWithAButtonThatDismissesIt) {
    StartAppWithAnAlert("/portal/start?update=optional");
    const Window offer = *Dialog();
    const auto titled = manager.FrameExtents(offer);
    ASSERT_TRUE(titled.has_value());
    EXPECT_GT(titled->top, titled->bottom) << "the offer's dialog has no title bar for its close";
    manager.Activate(offer);
    ASSERT_TRUE(WindowManager::WaitFor([&] { return manager.IsActive(offer); })) << "the dialog has no focus";
    manager.PressAltF4();
    EXPECT_TRUE(WindowManager::WaitFor([&] { return !Dialog().has_value(); })) << "alt+F4 left the offer up";
    EXPECT_FALSE(SystemLinkRecorded()) << "alt+F4 pressed OK";
    CloseTheMainWindowAndExpectTheEnd();
}

TEST_F(WindowCloseE2ETest, AForcedUpdateStaysThroughAltF4AndTheWindowManagersClose) {
    StartAppWithAnAlert("/portal/start?update=forced");
    const Window forced = *Dialog();
    const auto frame = manager.FrameExtents(forced);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->top, frame->bottom) << "the forced update's dialog has a title bar with a close button";
    manager.Activate(forced);
    ASSERT_TRUE(WindowManager::WaitFor([&] { return manager.IsActive(forced); }))
        << "the dialog has no focus";
    manager.PressAltF4();
    manager.Close(forced);
    // Both closes have had their turn once a later one has: the dialog is still the same.
    manager.PressEscape();
    WindowManager::WaitFor([] { return false; }, 1);
    EXPECT_EQ(Dialog(), std::optional<Window>(forced)) << "the forced update went away";
    EXPECT_FALSE(SystemLinkRecorded()) << "a close pressed OK and opened the store";
    CloseTheMainWindowAndExpectTheEnd();
}

}  // namespace
