#include "notifications/PushRegistrationManager.h"

namespace Tessrin::IOS {

PushRegistrationManager& PushRegistrationManager::Instance() {
    static PushRegistrationManager instance;
    return instance;
}

void PushRegistrationManager::RegisterDevice() { ++registerDeviceCalls_; }

}  // namespace Tessrin::IOS
