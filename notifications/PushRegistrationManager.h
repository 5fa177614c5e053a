#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Task.h"
#include "services/RegistrationPair.h"

namespace Platform {
class UserDefaults;
class ViewController;
}  // namespace Platform

namespace Tessrin::IOS {

// Registers the device with the portal's back end for push notifications.
class PushRegistrationManager {
public:
    static PushRegistrationManager& Instance();

    // Read and written from the main thread and the authorisation answer's thread.
    std::atomic<bool> Registered = false;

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
    // While held, registrations read their values at once but their uploads wait for the release: the
    // launch holds them until its first page, so the HTTP library is not loaded beside the page.
    void HoldUploads();
    void ReleaseUploads();

    // Device registration and the stored pairs.
    static Platform::UserDefaults& Defaults();
    // The body of one registration; never raises, nothing is retried.
    static Platform::Task<void> RegisterAsync(std::optional<std::string> channelId,
                                              bool notificationsRegistered,
                                              std::optional<std::string> userValue);
    static std::string GetRegistrationBaseUrl();
    static bool AreNotificationsRegistered();
    // Starts the upload on a worker and returns.
    static void SendPairOnBackground(const std::string& first, const std::string& second);
    static void SavePrimaryPair(const std::string& first, const std::string& second);
    static RegistrationPair LoadPrimaryPair();
    // Stores the pair when there is one, encrypted as the page values are, then registers the device
    // in every case.
    void SaveUserPairAndRegister(const std::optional<RegistrationPair>& pair);
    // Decrypted, the user value lower-cased; both texts absent when no user value is stored. Values
    // stored in clear by earlier versions read as they are; an encrypted one that does not decrypt is
    // absent, and said once on the console.
    static RegistrationPair LoadUserPair();
    // The stored value of the key, decrypted. A value stored in clear by an earlier version reads as it
    // is; an encrypted one that does not decrypt (the password changed) is absent, said once per key.
    static std::optional<std::string> LoadDecrypted(const std::string& key);
    static std::string GetDeviceIdentifier();
    // Registrations whose worker has finished, counted on the main loop.
    int RegistrationsFinished() const { return registrationsFinished_.load(); }

    // The alert for an update mode of UpdateCheck (0 forced, 1 optional, anything else none), presented
    // by the presenter, which must outlive the alert. Main thread.
    void ShowUpdateAlert(std::int32_t mode, Platform::ViewController& presenter);

private:
    PushRegistrationManager() = default;
    // True the first time only: a value that does not decrypt is reported once per process.
    bool FirstFailureOf(const std::string& key);
    std::atomic<int> registerDeviceCalls_{0};
    std::atomic<int> registrationsFinished_{0};
    std::mutex heldMutex_;
    bool holding_ = false;
    std::vector<std::function<void()>> heldUploads_;
    std::mutex failuresMutex_;
    std::set<std::string> failedKeys_;
};

}  // namespace Tessrin::IOS
