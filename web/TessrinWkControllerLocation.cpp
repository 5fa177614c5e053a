// Page values, the update check, the location report to the page and the location upload, and the
// proximity service set-up that the container runs when its view loads.
#include <algorithm>
#include <exception>

#include "notifications/LocationPlaceManager.h"
#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/foundation/Locale.h"
#include "platform/location/LocationManager.h"
#include "platform/sdk/ProximityService.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/ApiService.h"
#include "services/AppSettings.h"
#include "services/CryptoHelper.h"
#include "services/UpdateCheck.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "web/JsString.h"
#include "web/SharedPage.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

namespace {

using Platform::LocationManager;

// Both grants count as authorized here. SetUpProximity compares with kAuthorizedAlways alone, so
// widening or narrowing this test does not change what happens there.
bool IsAuthorized(int status) {
    return status == LocationManager::kAuthorizedAlways || status == LocationManager::kAuthorizedWhenInUse;
}

// Runs work on the main thread and completes with its result (location objects live there).
template <typename Fn>
auto OnMainThreadAsync(Fn work) -> Platform::Task<std::invoke_result_t<Fn>> {
    using R = std::invoke_result_t<Fn>;
    // The lambda takes a copy of the source, and both copies must stand for the same task, or the
    // caller would wait for a result set elsewhere. R cannot be void, because the result of work()
    // is passed on as an argument.
    Platform::TaskCompletionSource<R> source;
    Platform::ViewController::InvokeOnMainThread([source, work = std::move(work)]() mutable {
        try {
            source.TrySetResult(work());
        } catch (...) {
            // An exception from work is carried to whoever awaits the task. Without this it would
            // escape on the main thread, and the awaiting coroutine would get no answer.
            source.TrySetException(std::current_exception());
        }
    });
    return source.GetTask();
}

// A value that does not decrypt (or none at all) goes as it is stored: the back end decides what to do
// with it.
Platform::Task<void> SendLocation(const Platform::Location& location) {
    // The value is read from the store on each send, so a pair that SavePageValuesAsync has just
    // written is used by the next upload. The location comes in by reference, so the caller has to
    // keep it alive until this task ends; both callers await it with the location in their own
    // frame.
    const std::string value =
        CryptoHelper::Decrypt(UserDefaultsHelper::GetString(PushRegistrationManager::EncryptedValueKey()),
                              UserDefaultsHelper::DecryptionPassword());
    co_await ApiService::SendLocationAsync(
        value, TessrinWkController::LocaleCoordinateText(location.Latitude),
        TessrinWkController::LocaleCoordinateText(location.Longitude), AppDelegate::BaseUrl);
}

// A page value to put back into the page: the app only ever stores them encrypted, so one that is not
// in the encrypted form, or does not decrypt, is no page value.
std::optional<std::string> RestorablePageValue(const std::string& key) {
    const std::string stored = UserDefaultsHelper::GetString(key);
    // The text that UpdateLocation reports in place of missing coordinates is refused as well,
    // before any decryption is tried.
    if (stored == Texts::LocationFallbackValue || !CryptoHelper::HasStoredForm(stored)) {
        return std::nullopt;
    }
    return PushRegistrationManager::LoadDecrypted(key);
}

// The launch overlay and the activity overlay, when no restore script will bring a page that hides them.
void HideOverlaysAfterRestore() {
    if (TessrinWkController::LaunchOverlay) {
        TessrinWkController::LaunchOverlay->SetHidden(true);
    }
    TessrinWkController::SetIndicatorVisible(false, true);
}

}  // namespace

// Reads two texts from the page, stores them encrypted and returns them in plain form. A failure
// is not passed on: the caller sees it as empty members in the pair.
Platform::Task<RegistrationPair> TessrinWkController::SavePageValuesAsync() {
    RegistrationPair pair;
    try {
        // Called for its effect in the page; the result is not kept.
        co_await SharedPage::CallForText(Texts::PageValueScript1);
        // Both texts are read before either is stored. If the second read throws, the stored
        // values stay as they were, so a new first value is not paired with an old second one.
        const std::string second = co_await SharedPage::ReadText(Texts::PageValueScript2);
        const std::string third = co_await SharedPage::ReadText(Texts::PageValueScript3);
        const std::string& password = UserDefaultsHelper::DecryptionPassword();
        // This is the password SendLocation decrypts with. Changing it in one place alone would
        // make the stored values unreadable there.
        UserDefaultsHelper::SaveString(CryptoHelper::Encrypt(second, password),
                                       PushRegistrationManager::EncryptedValueKey());
        UserDefaultsHelper::SaveString(CryptoHelper::Encrypt(third, password),
                                       PushRegistrationManager::SecondValueKey());
        // The pair is filled after both saves, so a failed save returns it empty, while a failure
        // in the event logging below still returns both texts.
        pair.First = second;
        pair.Second = third;
        AnalyticsManager::Instance().LogEvent(Texts::PageValuesEventName, Texts::PageValuesSavedValue);
    } catch (...) {
        // The pair goes back as far as it was filled.
    }
    co_return pair;
}

// Puts the stored pair back by running one script in the given web view. When the script runs, the
// overlays are left alone here, and HandlePageRequestAsync can hide the launch overlay once a
// ready page is requested.
Platform::Task<void> TessrinWkController::RestorePageValuesAsync(Platform::WebView& webView) {
    try {
        const auto plain1 = RestorablePageValue(PushRegistrationManager::EncryptedValueKey());
        const auto plain2 = RestorablePageValue(PushRegistrationManager::SecondValueKey());
        // Both values are needed. With one of them missing no script runs, because the page would
        // get half a pair.
        if (plain1 && plain2) {
            // The values become part of script source, so they go through JsString::Literal
            // instead of being joined in raw.
            const std::string script = Texts::RestoreScriptPrefix + JsString::Literal(*plain1) +
                                       Texts::RestoreScriptMiddle + JsString::Literal(*plain2) +
                                       Texts::RestoreScriptSuffix;
            co_await webView.EvaluateJavaScript(script);
            AnalyticsManager::Instance().LogEvent(Texts::PageValuesEventName, Texts::PageValuesRestoredValue);
        } else {
            HideOverlaysAfterRestore();
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(Texts::RestoreErrorPrefix + e.what());
        // No restore script ran, so no page will come to take the overlays away.
        HideOverlaysAfterRestore();
    }
}

Platform::Task<void> TessrinWkController::CheckForUpdateAsync() {
    // The method gives up control while the page is read, so a second finished page can call it in
    // the meantime. The flag turns that call away, which prevents two alerts for one check.
    if (updateCheckRunning_) {
        co_return;
    }
    updateCheckRunning_ = true;
    try {
        const std::string versionText = co_await SharedPage::ReadText(Texts::VersionInfoScript);
        const std::int32_t mode =
            UpdateCheck::Instance().GetUpdateMode(versionText, AppSettings::BundleVersion());
        PushRegistrationManager::Instance().ShowUpdateAlert(mode, *this);
        // Set after the alert call, so a failed read or a failed alert leaves the check open for a
        // later try.
        UpdateChecked = true;
    } catch (...) {
        // Unchecked: the next finished page asks again.
    }
    // Reached after success and after failure alike, since the catch above lets nothing through.
    // Leaving the flag set would block later checks for the life of this controller.
    updateCheckRunning_ = false;
}

void TessrinWkController::RequestLocationUpdateOnMainThread() {
    // RequestLocationUpdate can throw when there is no location manager. The catch has to sit
    // inside the lambda, because one around this call would not cover work that runs later.
    Platform::ViewController::InvokeOnMainThread([this] {
        try {
            RequestLocationUpdate();
        } catch (const std::exception& e) {
            AnalyticsManager::Instance().LogError(e.what());
        }
    });
}

void TessrinWkController::RequestLocationUpdate() {
    // Once the user has answered, the location is reported to the page at once and not uploaded.
    // While the answer is open, the method just subscribes, and the handler later calls
    // UpdateLocation with upload on.
    if (LocationManager::AuthorizationStatus() != LocationManager::kNotDetermined) {
        UpdateLocation(false);
        return;
    }
    // Once is enough: every later answer of the user reaches the same handler.
    if (locationHandlerAdded_) {
        return;
    }
    if (!LocationPlaces || !LocationPlaces->LocationManager()) {
        throw Platform::Error("the location manager does not exist");
    }
    LocationPlaces->LocationManager()->AuthorizationChanged.Add(
        [this](LocationManager& sender, int status) { OnLocationAuthorizationChanged(sender, status); },
        this);
    // Set after the subscription has succeeded. If the manager was missing and the throw above was
    // taken, the next call tries again.
    locationHandlerAdded_ = true;
}

void TessrinWkController::OnLocationAuthorizationChanged(LocationManager& /*sender*/, int status) {
    try {
        // A refusal ends here without a report to the page. UpdateLocation is what sends the
        // fallback values, when it is next called from elsewhere.
        if (!IsAuthorized(status)) {
            return;
        }
        if (!LocationPlaces) {
            throw Platform::Error("the location place manager does not exist");
        }
        LocationPlaceManager::StartProximityService();
        UpdateLocation(true);
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// Reports the current location, or the fallback values, to the page and can start an upload.
// Errors are logged and not thrown, so callers cannot tell whether anything was reported.
void TessrinWkController::UpdateLocation(bool startUpload) {
    // Held until the method returns, early returns included, so two callers on different threads
    // do not both create LocationPlaces below.
    const std::lock_guard lock(SyncRoot);
    try {
        const std::string mode = UserDefaultsHelper::GetString(PushRegistrationManager::StartModeKey());
        // Nothing is sent to the page before the portal is ready, nor when the stored start mode
        // switches location off.
        if (!PortalReady || mode == Texts::LocationOffModeValue) {
            return;
        }
        const int status = LocationManager::AuthorizationStatus();
        if (status == LocationManager::kNotDetermined) {
            return;
        }
        if (!LocationManager::LocationServicesEnabled() || status == LocationManager::kDenied ||
            status == LocationManager::kRestricted) {
            ReportLocation(false, Texts::LocationFallbackValue, Texts::LocationFallbackValue);
        }
        if (IsAuthorized(status)) {
            if (!LocationPlaces) {
                // A missing place manager is created here on demand, while
                // OnLocationAuthorizationChanged and SetUpProximity treat it as an error.
                LocationPlaces = std::make_shared<LocationPlaceManager>();
            }
            const auto location = LocationPlaces->LocationManager()
                                      ? LocationPlaces->LocationManager()->CurrentLocation()
                                      : std::nullopt;
            // A missing manager and a manager without a position both end here. The page then gets
            // no coordinates from this call, just a log entry is written.
            if (!location) {
                throw Platform::Error("no location is known yet");
            }
            ReportLocation(true, LocaleCoordinateText(location->Latitude),
                           LocaleCoordinateText(location->Longitude));
            // The upload needs the caller's wish and the setting together. The lambda holds its
            // own copy of the location, and UploadLocationAsync takes another by value, so the
            // spawned task does not depend on this method's locals.
            if (startUpload && LocationUploadEnabled) {
                Platform::RunOnWorker(
                    [location = *location] { Platform::Spawn(UploadLocationAsync(location)); });
            }
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

void TessrinWkController::ReportLocation(bool found, const std::string& latitude,
                                         const std::string& longitude) {
    // The strings are captured by value, as the lambda may run after the caller's texts are gone.
    // ReportLocationAsync takes them by value too, since its coroutine can outlive the lambda.
    Platform::ViewController::InvokeOnMainThread([this, found, latitude, longitude] {
        Platform::Spawn(ReportLocationAsync(found, latitude, longitude));
    });
}

// The toast label stays hidden: its text only keeps the last result.
Platform::Task<void> TessrinWkController::ReportLocationAsync(bool found, std::string latitude,
                                                              std::string longitude) {
    // Carries the error text out of the catch. Empty means that no step threw, and the error toast
    // and log entry below are skipped.
    std::optional<std::string> failure;
    try {
        if (ToastLabel) {
            ToastLabel->SetHidden(true);
        }
        std::string toast;
        if (found) {
            co_await SharedPage::RequireWebView().EvaluateJavaScript(
                Texts::LocationScriptPrefix + JsString::Literal(latitude) + Texts::ScanScriptSeparator +
                JsString::Literal(longitude) + Texts::ScanScriptSuffix);
            toast = Texts::LocationToastPrefix + latitude + Texts::ScanScriptSeparator + longitude +
                    Texts::LocationToastSuffix;
        } else {
            co_await SharedPage::RequireWebView().EvaluateJavaScript(Texts::LocationFallbackScript);
            toast = Texts::LocationFallbackToast;
        }
        // The label is tested again because other code can run while the script is awaited.
        if (ToastLabel) {
            ToastLabel->SetText(toast);
        }
        AnalyticsManager::Instance().LogEvent(Texts::LocationEventName, toast);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (failure) {
        if (ToastLabel) {
            ToastLabel->SetText(Texts::LocationErrorToastPrefix + *failure);
        }
        AnalyticsManager::Instance().LogError(Texts::LocationErrorPrefix + *failure);
    }
}

// Wraps UploadCurrentLocationAsync for callers that do not look at the result: a missing position
// and a failed request both end silently here.
Platform::Task<void> TessrinWkController::UploadCurrentLocationInBackground() {
    try {
        co_await UploadCurrentLocationAsync();
    } catch (...) {
        // No location yet: nothing was sent, and nothing is shown or logged.
    }
}

Platform::Task<void> TessrinWkController::UploadCurrentLocationAsync() {
    // There are three outcomes: no authorization gives an empty value and a quiet return, an
    // unknown position throws, and a known one is sent. LocationPlaces is created and read within
    // the main-thread work.
    const std::optional<Platform::Location> location =
        co_await OnMainThreadAsync([this]() -> std::optional<Platform::Location> {
            if (!IsAuthorized(LocationManager::AuthorizationStatus())) {
                return std::nullopt;
            }
            if (!LocationPlaces) {
                LocationPlaces = std::make_shared<LocationPlaceManager>();
            }
            const auto& manager = LocationPlaces->LocationManager();
            const auto current = manager ? manager->CurrentLocation() : std::nullopt;
            if (!current) {
                throw Platform::Error("no location is known yet");
            }
            return current;
        });
    if (location) {
        co_await SendLocation(*location);
    }
}

Platform::Task<void> TessrinWkController::UploadLocationAsync(Platform::Location location) {
    co_await SendLocation(location);
}

// The page's report and the upload write coordinates alike, in the user's locale.
std::string TessrinWkController::LocaleCoordinateText(double degrees) {
    return Platform::Locale::Current().NumberText(degrees);
}

void TessrinWkController::SetUpProximity() {
    try {
        const Platform::ProximityService::Options options{
            {Texts::ProximityOptionKey, Texts::ProximityOptionValue}};
        auto& proximity = Platform::ProximityService::Shared();
        // The key is a secret setting: handed over, never logged.
        proximity.SetApiKey(AppDelegate::ProximityApiKey.value_or(""), options);
        // The service starts here for the always grant alone. With a when-in-use grant it starts
        // from OnLocationAuthorizationChanged, if that handler is called.
        if (LocationManager::AuthorizationStatus() == LocationManager::kAuthorizedAlways) {
            if (!LocationPlaces) {
                throw Platform::Error("the location place manager does not exist");
            }
            LocationPlaceManager::StartProximityService();
        }
        // Runs with or without the start above, but not after an exception: a missing place
        // manager skips it and leaves a log entry.
        proximity.UpdateConfiguration();
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

}  // namespace Tessrin::IOS::Views
