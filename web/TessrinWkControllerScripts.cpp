// The page script exchange: values go into the page as escaped string literals inside configured
// scripts, and come back as the text form of a script's result, which is only ever compared or stored.
#include <exception>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "web/JsString.h"
#include "web/SharedPage.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS::Views {

namespace {

using Platform::TextUtil::Contains;
using Platform::TextUtil::ToLowerAscii;

// The value of UIKit's pad idiom.
constexpr int kPadIdiom = 1;

// The current page's URL; a web view that shows nothing has no page to work on.
std::string RequireCurrentUrl() {
    const auto url = SharedPage::RequireWebView().Url();
    // Throwing ends the page step at once: both callers catch it, log it and leave their remaining
    // work undone.
    if (!url) {
        throw Platform::Error("the shared web view has no current URL");
    }
    return *url;
}

// The overlay may not exist, hence the check. It is only hidden, not removed, so repeated calls
// from the page checks do no harm.
void HideLaunchOverlay() {
    if (TessrinWkController::LaunchOverlay) {
        TessrinWkController::LaunchOverlay->SetHidden(true);
    }
}

void LogEvent(const std::string& name, const std::string& value) {
    AnalyticsManager::Instance().LogEvent(name, value);
}

}  // namespace

// Fire and forget: without a web view the value is dropped, and the caller cannot learn whether it
// reached the page.
void TessrinWkController::SendToPage(const std::string& value) {
    try {
        if (!SharedWebView) {
            return;
        }
        const std::string script =
            Texts::PageCallbackScriptPrefix + JsString::Literal(value) + Texts::PageCallbackScriptSuffix;
        // Not awaited and not looked at: a failing evaluation ends here, unreported.
        static_cast<void>(SharedWebView->EvaluateJavaScript(script));
    } catch (...) {
        // Nothing is reported.
    }
}

// Refreshes the two settings a scan depends on: ScannerType picks the scanner in StartScan,
// ScanResultTarget picks between URL and script delivery. They are read one after the other, so a
// failure on the second leaves the first already updated.
Platform::Task<void> TessrinWkController::ReadPageSettingsAsync() {
    try {
        std::string scannerType = Texts::LocationFallbackValue;
        const Platform::JsResult type =
            co_await SharedPage::RequireWebView().ReadJavaScriptValue(Texts::ScannerTypeScript);
        // No text and empty text differ: a result without text sets the scanner type to the
        // fallback value, while an empty one keeps the type from before.
        if (type.text) {
            scannerType = *type.text;
        }
        if (!scannerType.empty()) {
            ScannerType = ToLowerAscii(scannerType);
        }
        const std::string target = co_await SharedPage::ReadText(Texts::ScanTargetScript);
        // An empty answer keeps the previous target.
        if (!target.empty()) {
            ScanResultTarget = ToLowerAscii(target);
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(Texts::PageSettingsErrorPrefix + e.what());
    }
}

// Background steps: step 9 asks for a location update on every finished page (the update itself waits
// for the portal to be ready and runs on the main thread); the step of the first ready page makes sure
// the document folder exists before the first download. Both run on a worker and are awaited.
Platform::Task<void> TessrinWkController::PageFinishedAsync() {
    try {
        // Comes before the URL is required, so the timer is stopped even when that throws.
        StopLoadTimer();
        const std::string url = RequireCurrentUrl();
        // A one-shot flag: the next finished page only ends the indicator and skips the rest,
        // including saving the page, and the page after that is handled in full again.
        if (OverlayRevealed) {
            SetIndicatorVisible(false, true);
            OverlayRevealed = false;
            co_return;
        }
        Platform::Application::Shared().SetStatusBarHidden(false);
        std::string mode = UserDefaultsHelper::GetString(PushRegistrationManager::StartModeKey());
        if (UrlRules::IsPageUrlC(RequireCurrentUrl(), AppDelegate::BaseUrl)) {
            mode = co_await SharedPage::ReadText(Texts::StartModeScript);
            // Only these two modes, in exactly this spelling, are stored. Any other answer from
            // the page leaves the stored mode as it was.
            if (mode == Texts::ModeValueB || mode == Texts::LocationOffModeValue) {
                UserDefaultsHelper::SaveString(mode, PushRegistrationManager::StartModeKey());
                LogEvent(Texts::PageValuesEventName, Texts::PageModeEventPrefix + mode);
            }
        }
        // Saves the URL taken at the start, even if the web view has moved on while the mode was
        // being read.
        SaveLastPage(url);
        co_await Platform::RunOnWorkerAsync([this] { RequestLocationUpdateOnMainThread(); });
        OnPageFinished();
        if (!UpdateChecked) {
            Platform::Spawn(CheckForUpdateAsync());
        }
        if (!PortalReady) {
            // A second start while the first check is still waiting for the page does nothing.
            Platform::Spawn(CheckForUpdateAsync());
            // PortalReady is set only after this has finished. If preparing the folder throws, the
            // flag stays false and the next finished page tries again.
            co_await Platform::RunOnWorkerAsync([this] { PrepareDocumentFolder(); });
            PortalReady = true;
            LogEvent(Texts::LocationEventName, Texts::ReadyLocationEventValue);
            Platform::Spawn(ApplyUserAgentAsync());
        }
        // Both sides are lowercased, so the case of the URL does not matter. The script runs only
        // on a pad.
        if (Contains(ToLowerAscii(url), ToLowerAscii(Texts::TabletPageUrlText)) &&
            Platform::Device::Current().UserInterfaceIdiom() == kPadIdiom) {
            co_await SharedPage::RequireWebView().EvaluateJavaScript(Texts::TabletPageScript);
        }
        SetIndicatorVisible(false, true);
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// The background step of a login page uploads the current location once its values are stored; the
// step after a rejected start mode tells the user and offers the start page.
Platform::Task<void> TessrinWkController::CheckPageStateAsync() {
    // Works through the state left by earlier pages first, then acts on the kind of page now
    // shown. The URL is read once, so a load started on the way does not change which branches
    // run.
    try {
        const std::string url = RequireCurrentUrl();
        const std::string lowerUrl = ToLowerAscii(url);
        // Set further down when a login page appears while a URL is pending. The following check
        // opens that URL here and clears the flag, so it is loaded once per login.
        if (LocationUploadEnabled) {
            if (AppDelegate::PendingUrl && !AppDelegate::PendingUrl->empty()) {
                LoadUrl(*AppDelegate::PendingUrl);
            }
            LastPageRestored = false;
            StartPageReloaded = false;
            LocationUploadEnabled = false;
        }
        // The pending page has been reached, so it is forgotten and the overlay can go. A missing
        // pending URL is compared as empty text.
        if (lowerUrl == ToLowerAscii(AppDelegate::PendingUrl.value_or(""))) {
            AppDelegate::PendingUrl = "";
            LastPageRestored = false;
            StartPageReloaded = false;
            HideLaunchOverlay();
        }
        // Read once and used again below, so the later mode test sees the value from before this
        // check changed anything.
        const std::string mode = UserDefaultsHelper::GetString(PushRegistrationManager::StartModeKey());
        // These modes invalidate the stored values. They are blanked before the next read, so that
        // the decisions below see the result.
        if (mode == Texts::ResetModeValue1 || mode == Texts::ResetModeValue2 ||
            mode == Texts::LocationFallbackValue) {
            UserDefaultsHelper::SaveString("", PushRegistrationManager::EncryptedValueKey());
            UserDefaultsHelper::SaveString("", PushRegistrationManager::SecondValueKey());
        }
        const std::string stored =
            UserDefaultsHelper::GetString(PushRegistrationManager::EncryptedValueKey());
        if (stored == Texts::LocationFallbackValue) {
            HideLaunchOverlay();
        } else if (StatusLabel) {
            StatusLabel->SetHidden(false);
            StatusLabel->SetText(PageStatusText);
        }
        // StartPageReloaded limits this to one load: without it, each check would open the start
        // page again for as long as LastPageRestored is set. Other branches clear both flags
        // together, which allows a new round.
        if (LastPageRestored && !StartPageReloaded) {
            LogEvent(Texts::PageValuesEventName, Texts::StartPageReloadEventValue);
            LoadUrl(UrlRules::StartPageUrl(AppDelegate::BaseUrl));
            StartPageReloaded = true;
        }

        if (UrlRules::IsPageUrlC(url, AppDelegate::BaseUrl)) {
            // Set by the HasPageG branch and used up here, so exactly one mode check is skipped
            // after such a page.
            if (SkipNextModeCheck) {
                SkipNextModeCheck = false;
                HideLaunchOverlay();
            } else {
                // Two modes are in play: this one is what the page reports now, the other is what
                // was stored earlier. The stored one decides whether values can be restored, the
                // page's one whether they are still accepted.
                const std::string pageMode = co_await SharedPage::ReadText(Texts::StartModeScript);
                const std::string lowerMode = ToLowerAscii(mode);
                if ((lowerMode == Texts::LocationOffModeValue || lowerMode == Texts::ModeValueB) &&
                    stored != Texts::LocationFallbackValue) {
                    // The page rejects the stored mode, so all four saved entries are cleared
                    // before the user is told. Returning here also skips the final URL check.
                    if (ToLowerAscii(pageMode) == Texts::LocationFallbackValue) {
                        UserDefaultsHelper::SaveString("", PushRegistrationManager::EncryptedValueKey());
                        UserDefaultsHelper::SaveString("", PushRegistrationManager::SecondValueKey());
                        UserDefaultsHelper::SaveString("", PushRegistrationManager::StartModeKey());
                        UserDefaultsHelper::SaveString("", PushRegistrationManager::LastPageKeyText());
                        ShowReloadAlert();
                        co_return;
                    }
                    SetIndicatorVisible(true, false);
                    // Runs on its own, not awaited; the indicator is switched on first to cover
                    // the wait.
                    Platform::Spawn(RestorePageValuesAsync(SharedPage::RequireWebView()));
                } else {
                    HideLaunchOverlay();
                    LastPageRestored = false;
                    StartPageReloaded = false;
                }
            }
        } else if (UrlRules::HasPageA(url, AppDelegate::BaseUrl)) {
            // With a URL pending, the overlay stays up and the flag has the next check open that
            // URL; otherwise the login page is shown now.
            if (!AppDelegate::PendingUrl || AppDelegate::PendingUrl->empty()) {
                HideLaunchOverlay();
            } else {
                LocationUploadEnabled = true;
            }
            SetIndicatorVisible(false, true);
            co_await SavePageValuesAsync();
            const RegistrationPair pair = co_await SavePageValuesAsync();
            // The pair is handed over before the device is registered and before the location
            // upload starts.
            PushRegistrationManager::Instance().SaveUserPairAndRegister(pair);
            PushRegistrationManager::Instance().RegisterDevice();
            // Two waits: the first ends when the worker has started the upload and returned its
            // task, the second when the upload itself is done. The event below is therefore logged
            // after the upload.
            const auto upload =
                co_await Platform::RunOnWorkerAsync([this] { return UploadCurrentLocationInBackground(); });
            co_await upload;
            LogEvent(Texts::PageTestEventName, Texts::PageTestEventValue);
        } else if (UrlRules::HasPageG(url, AppDelegate::BaseUrl)) {
            SkipNextModeCheck = true;
            HideLaunchOverlay();
            LogEvent(Texts::PageTestEventName, Texts::PageTestEventValue);
        }

        // Tested on every page kind, after the branches above. Only the URL is lowercased, so the
        // text searched for has to be lowercase.
        if (Contains(lowerUrl, UrlRules::SpareText())) {
            LastPageRestored = false;
            StartPageReloaded = false;
            HideLaunchOverlay();
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// Has its own handler, so a failing alert is logged here and does not reach the page check that
// called it.
void TessrinWkController::ShowReloadAlert() {
    try {
        LogEvent(Texts::PageValuesEventName, Texts::ReloadAlertMessage);
        auto alert =
            std::make_shared<Platform::AlertView>(Texts::DownloadFailedTitle, Texts::ReloadAlertMessage,
                                                  Texts::ReloadAlertButton, std::vector<std::string>{});
        // Its only button opens the start page: a close without a choice must not press it.
        alert->SetCancelButtonIndex(std::nullopt);
        // The event supplies only the button index, so the handler's sender argument is passed as
        // null.
        alert->Clicked.Add([this](std::int64_t index) { OnReloadAlertButton(nullptr, index); }, this);
        alert->Show();
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

}  // namespace Tessrin::IOS::Views
