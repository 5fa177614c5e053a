#include "notifications/PushRegistrationManager.h"

#include "platform/core/Console.h"
#include "platform/core/MainLoop.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/PushService.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "resources/Texts.h"
#include "services/ApiService.h"
#include "services/AppSettings.h"
#include "services/CryptoHelper.h"
#include "services/PushRegistration.h"
#include "services/UpdateCheck.h"
#include "services/UserDefaultsHelper.h"
#include "web/SystemLinkGate.h"

namespace Tessrin::IOS {
namespace {

// The user pair is as secret as the page values it comes from, so it is stored encrypted the same way.
// An absent text removes the entry rather than storing an empty one; an empty text has nothing to hide.
void StoreEncryptedOrRemove(const std::string& key, const std::optional<std::string>& value) {
    auto& defaults = PushRegistrationManager::Defaults();
    if (!value) {
        defaults.RemoveObject(key);
    } else if (value->empty()) {
        defaults.SetString(key, "");
    } else {
        defaults.SetString(key, CryptoHelper::Encrypt(*value, UserDefaultsHelper::DecryptionPassword()));
    }
}

}  // namespace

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
    auto& push = Platform::PushService::Shared();
    if (!push.ChannelId()) {
        Registered = false;
    }
    const auto channelId = push.ChannelId();
    const bool notificationsRegistered = AreNotificationsRegistered();
    const auto userValue = LoadUserPair().First;
    // The worker only talks to the back end; it touches no view and reports back through the loop.
    auto upload = [channelId, notificationsRegistered, userValue] {
        Platform::RunOnWorker([channelId, notificationsRegistered, userValue] {
            Platform::Spawn(RegisterAsync(channelId, notificationsRegistered, userValue));
            Platform::MainLoop::Current().Post([] { ++Instance().registrationsFinished_; });
        });
    };
    {
        const std::lock_guard lock(heldMutex_);
        if (holding_) {
            heldUploads_.push_back(std::move(upload));
            return;
        }
    }
    upload();
}

void PushRegistrationManager::HoldUploads() {
    const std::lock_guard lock(heldMutex_);
    holding_ = true;
}

void PushRegistrationManager::ReleaseUploads() {
    std::vector<std::function<void()>> uploads;
    {
        const std::lock_guard lock(heldMutex_);
        holding_ = false;
        uploads.swap(heldUploads_);
    }
    for (const auto& upload : uploads) {
        upload();
    }
}

Platform::UserDefaults& PushRegistrationManager::Defaults() {
    return Platform::UserDefaults::Standard();
}

Platform::Task<void> PushRegistrationManager::RegisterAsync(std::optional<std::string> channelId,
                                                            bool notificationsRegistered,
                                                            std::optional<std::string> userValue) {
    try {
        PushRegistration registration;
        registration.ChannelId = std::move(channelId);
        registration.UserValue = std::move(userValue);
        registration.Enabled = notificationsRegistered;
        registration.ClientTag = Texts::ClientTagText;
        co_await ApiService::SendRegistrationAsync(GetRegistrationBaseUrl(), registration, nullptr);
    } catch (...) {
        // Swallowed: the next launch or activation registers again.
    }
}

std::string PushRegistrationManager::GetRegistrationBaseUrl() {
    switch (AppSettings::Environment) {
        case 0:
            return Texts::RegistrationBaseUrl0;
        case 1:
            return Texts::RegistrationBaseUrl1;
        case 2:
            return Texts::RegistrationBaseUrl2;
        default:
            return "";
    }
}

bool PushRegistrationManager::AreNotificationsRegistered() {
    try {
        return Platform::Application::Shared().IsRegisteredForRemoteNotifications();
    } catch (...) {
        return false;
    }
}

void PushRegistrationManager::SendPairOnBackground(const std::string& first, const std::string& second) {
    Platform::RunOnWorker([first, second] {
        RegistrationPair pair{first, second};
        ApiService::SendPair(GetRegistrationBaseUrl(), pair);
    });
}

void PushRegistrationManager::SavePrimaryPair(const std::string& first, const std::string& second) {
    try {
        Defaults().SetString(Texts::PrimaryPairKey1, first);
        Defaults().SetString(Texts::PrimaryPairKey2, second);
        Defaults().Synchronize();
    } catch (...) {
        // Swallowed: the pair is kept in memory until the next write succeeds.
    }
}

RegistrationPair PushRegistrationManager::LoadPrimaryPair() {
    RegistrationPair pair;
    try {
        pair.First = Defaults().StringForKey(Texts::PrimaryPairKey1);
        pair.Second = Defaults().StringForKey(Texts::PrimaryPairKey2);
    } catch (...) {
        // Returned as far as it was filled.
    }
    return pair;
}

void PushRegistrationManager::SaveUserPairAndRegister(const std::optional<RegistrationPair>& pair) {
    if (pair) {
        try {
            StoreEncryptedOrRemove(Texts::UserPairKey1, pair->First);
            StoreEncryptedOrRemove(Texts::UserPairKey2, pair->Second);
            Defaults().Synchronize();
        } catch (...) {
            // Swallowed: the registration below still goes out.
        }
    }
    RegisterDevice();
}

// A value stored in clear by an earlier version reads as it is: it is not in the encrypted form. One
// in that form that does not decrypt (the password changed) is absent: its encrypted text is nobody's
// identity.
std::optional<std::string> PushRegistrationManager::LoadDecrypted(const std::string& key) {
    const auto stored = Defaults().StringForKey(key);
    if (!stored || !CryptoHelper::HasStoredForm(*stored)) {
        return stored;
    }
    auto plain = CryptoHelper::TryDecrypt(*stored, UserDefaultsHelper::DecryptionPassword());
    if (!plain && Instance().FirstFailureOf(key)) {
        Platform::Console::WriteLine("The stored value " + key +
                                     " does not decrypt with the configured password (was it changed?): "
                                     "it is left out until it is saved again");
    }
    return plain;
}

bool PushRegistrationManager::FirstFailureOf(const std::string& key) {
    const std::lock_guard lock(failuresMutex_);
    return failedKeys_.insert(key).second;
}

RegistrationPair PushRegistrationManager::LoadUserPair() {
    const auto userValue = LoadDecrypted(Texts::UserPairKey1);
    if (!userValue) {
        return {};
    }
    return {Platform::TextUtil::ToLowerText(*userValue), LoadDecrypted(Texts::UserPairKey2)};
}

std::string PushRegistrationManager::GetDeviceIdentifier() {
    try {
        return Platform::Device::Current().IdentifierForVendor().value_or("");
    } catch (...) {
        return "";
    }
}

void PushRegistrationManager::ShowUpdateAlert(std::int32_t mode, Platform::ViewController& presenter) {
    using Platform::AlertController;
    const auto openUpdate = [] { SystemLinkGate::Open(Texts::UpdateUrl); };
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
        // Close only dismisses the offer: Escape and the window's close press it.
        alert->SetDismissingAction(1);
    } else {
        return;
    }
    presenter.PresentViewController(alert, true);
}

}  // namespace Tessrin::IOS
