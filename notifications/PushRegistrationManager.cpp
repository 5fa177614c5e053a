#include "notifications/PushRegistrationManager.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "services/UpdateCheck.h"

namespace Tessrin::IOS {

PushRegistrationManager& PushRegistrationManager::Instance() {
    static PushRegistrationManager instance;
    return instance;
}

const std::string& PushRegistrationManager::StartModeKey() {
    return Texts::StartModeKeyText;
}
const std::string& PushRegistrationManager::EncryptedValueKey() {
    return Texts::EncryptedValueKeyText;
}
const std::string& PushRegistrationManager::SecondValueKey() {
    return Texts::SecondValueKeyText;
}
const std::string& PushRegistrationManager::LastPageKeyText() {
    return Texts::LastPageKey;
}
const std::string& PushRegistrationManager::GetScanOverlayFontName() {
    return Texts::ScanOverlayFontName;
}
const std::string& PushRegistrationManager::GetSecondaryFontName() {
    return Texts::SecondaryFontName;
}

void PushRegistrationManager::RegisterDevice() {
    ++registerDeviceCalls_;
}

void PushRegistrationManager::ShowUpdateAlert(std::int32_t mode, Platform::ViewController& presenter) {
    using Platform::AlertController;
    const auto openUpdate = [] { Platform::Application::Shared().OpenUrl(Texts::UpdateUrl); };
    std::shared_ptr<AlertController> alert;
    if (mode == UpdateCheck::kForcedUpdate) {
        alert = std::make_shared<AlertController>(Texts::ForcedUpdateTitle, Texts::ForcedUpdateMessage,
                                                  AlertController::Style::Alert);
        // The forced alert comes back after every tap: the old version cannot be used on.
        alert->AddAction(Texts::AlertOkTitle, AlertController::ActionStyle::Default,
                         [this, openUpdate, &presenter] {
                             openUpdate();
                             ShowUpdateAlert(UpdateCheck::kForcedUpdate, presenter);
                         });
    } else if (mode == UpdateCheck::kOptionalUpdate) {
        alert = std::make_shared<AlertController>(Texts::OptionalUpdateTitle, Texts::OptionalUpdateMessage,
                                                  AlertController::Style::Alert);
        alert->AddAction(Texts::AlertOkTitle, AlertController::ActionStyle::Default, openUpdate);
        alert->AddAction(Texts::ScanCloseTitle, AlertController::ActionStyle::Default);
    } else {
        return;
    }
    presenter.PresentViewController(alert, true);
}

}  // namespace Tessrin::IOS
