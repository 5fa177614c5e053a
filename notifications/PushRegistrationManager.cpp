#include "notifications/PushRegistrationManager.h"

#include "resources/Texts.h"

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

}  // namespace Tessrin::IOS
