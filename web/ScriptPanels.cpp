/*
 * Shows a page's script alert and confirm messages as alert controllers, where an alert's
 * completion goes along with the presentation and a confirm's completion waits for the button
 * tapped.
 */
#include "web/ScriptPanels.h"

#include <memory>

#include "platform/ui/AlertController.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {

using Platform::AlertController;

void ScriptPanels::PresentAlert(Platform::ViewController& presenter, const std::string& message,
                                std::function<void()> completion) {
    auto alert = std::make_shared<AlertController>(Texts::BlankText, message, AlertController::Style::Alert);
    alert->AddAction(Texts::AlertOkTitle, AlertController::ActionStyle::Default);
    // Its only action does nothing but dismiss: the page went on when the panel showed.
    alert->SetDismissingAction(0);
    presenter.PresentViewController(alert, true, std::move(completion));
}

void ScriptPanels::PresentConfirm(Platform::ViewController& presenter, const std::string& message,
                                  std::function<void(bool)> completion) {
    auto alert = std::make_shared<AlertController>(Texts::BlankText, message, AlertController::Style::Alert);
    // Both actions capture their own copy of completion, and one tap closes the panel, so the page
    // gets a single answer: true from this action, false from the cancel action.
    alert->AddAction(Texts::AlertOkTitle, AlertController::ActionStyle::Default,
                     [completion] { completion(true); });
    alert->AddAction(Texts::ScanCloseTitle, AlertController::ActionStyle::Cancel,
                     [completion] { completion(false); });
    presenter.PresentViewController(alert, true);
}

}  // namespace Tessrin::IOS
