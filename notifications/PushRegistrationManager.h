#pragma once

#include <atomic>

namespace Tessrin::IOS {

// Registers the device with the portal's back end for push notifications.
class PushRegistrationManager {
public:
    static PushRegistrationManager& Instance();

    bool Registered = false;

    // Starts a registration in the background and returns at once.
    void RegisterDevice();
    int RegisterDeviceCalls() const { return registerDeviceCalls_.load(); }

private:
    PushRegistrationManager() = default;
    std::atomic<int> registerDeviceCalls_{0};
};

}  // namespace Tessrin::IOS
