// What reaches the system's handlers on the desktop backend: the share sheet's Open, the update offer's
// link and a link given on the command line, with links written down instead of opened
// (TESSRIN_RECORD_SYSTEM_LINKS), as the app's console shows them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "resources/Texts.h"
#include "services/UpdateCheck.h"
#include "shell/AppDelegate.h"
#include "tests/e2e/AppRunFixture.h"
#include "tests/e2e/DesktopFixture.h"
#include "web/MediaCredentialViewer.h"
#include "web/SystemLinkGate.h"

namespace {

using namespace Tessrin::IOS;
using Views::MediaCredentialViewer;

constexpr const char* kRecorded = "System link recorded: ";

class SystemHandOverE2ETest : public E2E::DesktopFixture {
protected:
    void SetUp() override {
        DesktopFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        ::setenv("TESSRIN_RECORD_SYSTEM_LINKS", "1", 1);
        window = std::make_shared<Platform::Window>(Platform::Rect{0, 0, 375, 667});
        container = std::make_shared<Platform::ViewController>();
        navigation = std::make_shared<Platform::NavigationController>(container);
        window->SetRootViewController(navigation);
        window->MakeKeyAndVisible();
        Platform::Console::SetSink([this](const std::string& line) { console.push_back(line); });
    }

    void TearDown() override {
        Platform::Console::SetSink({});
        ::unsetenv("TESSRIN_RECORD_SYSTEM_LINKS");
        Platform::Application::Shared().SetKeyWindow(nullptr);
        DesktopFixture::TearDown();
    }

    // The console lines written since `from` that start with prefix.
    std::vector<std::string> LinesSince(std::size_t from, const std::string& prefix) const {
        std::vector<std::string> lines;
        std::copy_if(console.begin() + static_cast<std::ptrdiff_t>(from), console.end(),
                     std::back_inserter(lines),
                     [&prefix](const std::string& line) { return line.starts_with(prefix); });
        return lines;
    }

    std::shared_ptr<Platform::Window> window;
    std::shared_ptr<Platform::ViewController> container;
    std::shared_ptr<Platform::NavigationController> navigation;
    std::vector<std::string> console;
};

// Share > Open hands the system a stored document of a kind the app downloads, never a file a page
// named otherwise nor the data URL a page went to.
TEST_F(SystemHandOverE2ETest, ShareOpenHandsOverOnlyTheAppsStoredDocuments) {
    const auto folder = root / "data" / "Documents";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "statement.pdf") << "%PDF-1.4\n";
    std::ofstream(folder / "run.desktop") << "[Desktop Entry]\nType=Application\nExec=sh -c id\n";
    const struct {
        std::string source;
        bool isFile;
        std::string recorded;  // empty: nothing handed over
    } cases[] = {
        {(folder / "statement.pdf").string(), true, "file://" + (folder / "statement.pdf").string()},
        {(folder / "run.desktop").string(), true, ""},
        {"data:application/x-desktop;base64,W0Rlc2t0b3AgRW50cnldCg==", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto viewer = std::make_shared<MediaCredentialViewer>();
        viewer->IsLocalFile = c.isFile;
        viewer->Source = c.source;
        viewer->DocumentFolder = folder.string();
        navigation->PushViewController(viewer, false);
        viewer->ShareDocument(Texts::ShareSubject);
        const auto sheet = std::dynamic_pointer_cast<Platform::ActivityViewController>(
            navigation->PresentedViewController());
        ASSERT_NE(sheet, nullptr);
        const auto from = console.size();
        sheet->Choose(Platform::ActivityViewController::kOpenButton);
        const auto recorded = LinesSince(from, kRecorded);
        if (c.recorded.empty()) {
            EXPECT_TRUE(recorded.empty()) << recorded.front();
            EXPECT_EQ(LinesSince(from, SystemLinkGate::kRefusedPrefix).size(), 1u);
        } else {
            EXPECT_EQ(recorded, std::vector<std::string>{kRecorded + c.recorded});
        }
        navigation->PopViewController(false);
    }
}

// The update offer's link comes from the texts file; OK hands on only what the gate allows.
TEST_F(SystemHandOverE2ETest, TheUpdateOffersLinkGoesThroughTheGate) {
    const struct {
        std::string link;
        std::string recorded;  // empty: refused
    } cases[] = {
        {"file:///etc/passwd", ""},
        {"https://apps.example/tessrin", "https://apps.example/tessrin"},
        // Handed over whole, but the console never shows the user information.
        {"https://user:secret@apps.example/tessrin", "https://***@apps.example/tessrin"},
    };
    for (const auto& [link, recorded] : cases) {
        SCOPED_TRACE(link);
        Texts::UpdateUrl = link;
        PushRegistrationManager::Instance().ShowUpdateAlert(UpdateCheck::kOptionalUpdate, *container);
        const auto alert =
            std::dynamic_pointer_cast<Platform::AlertController>(container->PresentedViewController());
        ASSERT_NE(alert, nullptr);
        const auto ok = std::find_if(alert->Actions().begin(), alert->Actions().end(),
                                     [](const auto& action) { return action.title == Texts::AlertOkTitle; });
        ASSERT_NE(ok, alert->Actions().end());
        const auto from = console.size();
        alert->TapAction(static_cast<std::size_t>(ok - alert->Actions().begin()));
        const bool allowed = !recorded.empty();
        EXPECT_EQ(LinesSince(from, kRecorded),
                  allowed ? std::vector<std::string>{kRecorded + recorded} : std::vector<std::string>{});
        EXPECT_EQ(LinesSince(from, SystemLinkGate::kRefusedPrefix).size(), allowed ? 0u : 1u);
    }
}

class SystemLinkLogE2ETest : public E2E::AppRunFixture {};

// A link given on the command line with user information opens on the portal; neither the console nor
// the log file keeps the user information.
TEST_F(SystemLinkLogE2ETest, ALinksUserInformationIsNeitherPrintedNorLogged) {
    StartPortal();
    const std::string link = "https://user:secret@other.example/reset/TOKEN?q=1";
    const int exitCode =
        RunApp({"--run-for", E2E::Patience::Argument(20), "--until-url", "/reset/TOKEN", "--open", link}, {},
               {"TESSRIN_RECORD_SYSTEM_LINKS=1", "DBUS_SESSION_BUS_ADDRESS"});
    const auto output = AppOutput();
    std::string printed;
    for (const auto& line : output) {
        printed += line + "\n";
    }
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_EQ(printed.find("secret"), std::string::npos) << printed;
    EXPECT_FALSE(Logged("secret"));
}

}  // namespace
