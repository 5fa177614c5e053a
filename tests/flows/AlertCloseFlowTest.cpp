// Every alert of the app closed without a choice (Escape or a window's close on the desktop): the
// button that only dismisses it is pressed, and an alert whose every button acts stays up, with
// nothing opened in the system.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Task.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "services/UpdateCheck.h"
#include "shell/AppDelegate.h"
#include "tests/flows/PortalFlowFixture.h"
#include "web/ActivityIndicator.h"
#include "web/DocumentDownloadFlow.h"
#include "web/ScriptPanels.h"
#include "web/SecondaryViewSupport.h"
#include "web/TessrinWkController.h"

namespace {

using namespace Tessrin::IOS;

class AlertCloseFlowTest : public Flows::PortalFlowFixture {};

TEST_F(AlertCloseFlowTest, EachAlertAnswersACloseWithItsDismissingButtonOrStays) {
    Launch();
    std::optional<bool> confirmed;
    std::optional<bool> shared;
    const nlohmann::json notification = {{"aps", {{"alert", "Your order has shipped"}}}};
    struct Case {
        const char* name;
        std::function<void()> show;
        std::optional<std::int64_t> pressed;
    };
    const Case cases[] = {
        {"notification", [&] { AppDelegate::ShowNotificationAlert(&notification, false); }, 0},
        {"camera access", [&] { Platform::Spawn(Container().ShowCameraAccessAlert()); }, 0},
        {"no camera", [] { Platform::Spawn(Views::TessrinWkController::ShowNoCameraAlert()); }, 0},
        {"forced update",
         [&] {
             PushRegistrationManager::Instance().ShowUpdateAlert(UpdateCheck::kForcedUpdate, Container());
         },
         std::nullopt},
        {"optional update",
         [&] {
             PushRegistrationManager::Instance().ShowUpdateAlert(UpdateCheck::kOptionalUpdate, Container());
         },
         1},
        {"page alert panel", [&] { ScriptPanels::PresentAlert(Container(), "Saved", nullptr); }, 0},
        {"page confirm panel",
         [&] { ScriptPanels::PresentConfirm(Container(), "Leave?", [&](bool ok) { confirmed = ok; }); }, 1},
        {"session reload", [&] { Container().ShowReloadAlert(); }, std::nullopt},
        {"download failed", [] { DocumentDownloadFlow::ShowFailureAlert(); }, 0},
        {"activity overlay", [] { Controls::ActivityIndicator::ShowAlertOnce("Still loading"); }, 0},
        {"offline", [] { Views::SecondaryViewSupport::ShowOfflineAlert(); }, 0},
        {"share sheet",
         [&] {
             auto sheet = std::make_shared<Platform::ActivityViewController>(
                 std::vector<std::string>{"file:///tmp/report.pdf"}, std::vector<std::string>{});
             sheet->CompletionHandler = [&](bool completed) { shared = completed; };
             Container().PresentViewController(sheet, true);
         },
         Platform::ActivityViewController::kCancelButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What an earlier case left up goes first, by its own buttons.
        while (Container().PresentedViewController()) {
            Container().DismissViewController(false);
        }
        for (const auto& left : world.Alerts().Visible()) {
            left->TapButton(left->ButtonTitles().size() - 1);
        }
        world.RunUntilIdle();
        const auto before = world.App().OpenedUrls().size();
        c.show();
        world.RunUntilIdle();
        ASSERT_FALSE(world.Alerts().Visible().empty()) << "no alert came up";
        const auto alert = world.Alerts().Visible().back();
        // Shared: an alert that stays is tapped away by the next case, after this one's scope.
        const auto pressed = std::make_shared<std::optional<std::int64_t>>();
        alert->Clicked.Add([pressed](std::int64_t index) { *pressed = index; });

        EXPECT_EQ(alert->Close(), c.pressed.has_value());
        world.RunUntilIdle();
        EXPECT_EQ(*pressed, c.pressed);
        EXPECT_EQ(alert->IsVisible(), !c.pressed.has_value());
        EXPECT_EQ(world.App().OpenedUrls().size(), before) << "a close opened something";
    }
    EXPECT_EQ(confirmed, std::optional<bool>(false));
    EXPECT_EQ(shared, std::optional<bool>(false));
    // The overlay's alert counts as gone once closed: the next one shows.
    const auto shown = world.Alerts().Shown().size();
    Controls::ActivityIndicator::ShowAlertOnce("Still loading");
    EXPECT_EQ(world.Alerts().Shown().size(), shown + 1);
}

}  // namespace
