#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Platform {
class ViewController;
}

namespace Tessrin::IOS {

// Registers the device with the portal's back end for push notifications.
class PushRegistrationManager {
public:
    static PushRegistrationManager& Instance();

    bool Registered = false;

    // User-defaults keys and font names of the configured texts; read through the texts so a
    // deployment's overrides apply.
    static const std::string& StartModeKey();
    static const std::string& EncryptedValueKey();
    static const std::string& SecondValueKey();
    static const std::string& LastPageKeyText();
    static const std::string& GetScanOverlayFontName();
    static const std::string& GetSecondaryFontName();

    // Starts a registration in the background and returns at once.
    void RegisterDevice();
    int RegisterDeviceCalls() const { return registerDeviceCalls_.load(); }

    // The alert for an update mode of UpdateCheck (0 forced, 1 optional, anything else none), presented
    // by the presenter, which must outlive the alert. Main thread.
    void ShowUpdateAlert(std::int32_t mode, Platform::ViewController& presenter);

private:
    PushRegistrationManager() = default;
    std::atomic<int> registerDeviceCalls_{0};
};

}  // namespace Tessrin::IOS
