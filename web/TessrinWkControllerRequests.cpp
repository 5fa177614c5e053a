// Page requests: the pages talk to the app by navigating to URLs it recognises. The handler decides what
// a URL means; the dispatcher acts on the URL rules' action code. Main thread only.
#include <exception>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/media/CameraAuthorization.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "resources/Texts.h"
#include "services/AlertHelper.h"
#include "services/AnalyticsManager.h"
#include "services/AppVariant.h"
#include "services/FileLogger.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "web/SystemLinkGate.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS::Views {

// The latest request URL as received, with its lower-case form below. Both are static, so all
// controllers share one pair and a new request overwrites it.
std::string TessrinWkController::RequestUrl;
std::string TessrinWkController::LowerRequestUrl;

namespace {

using Platform::TextUtil::Contains;
using Platform::TextUtil::Split;
using Platform::TextUtil::ToLowerAscii;

// Modes for OpenChildBrowser, each chosen by its own URL text in HandlePageRequestAsync. The value
// 2 is not used here.
constexpr int kRedirectMode = 0;
constexpr int kDocumentMode = 1;
constexpr int kPlainMode = 3;
// The navigation types are cast once here because the handler receives its type as a plain long.
constexpr long kLinkActivated = static_cast<long>(Platform::NavigationType::LinkActivated);
constexpr long kOther = static_cast<long>(Platform::NavigationType::Other);
constexpr long kFormSubmitted = static_cast<long>(Platform::NavigationType::FormSubmitted);
constexpr long kHttpOk = 200;

bool MatchesAnyReturnMarker(const std::string& url, const std::string& first, const std::string& second) {
    return UrlRules::MatchesReturnMarker(url, first) || UrlRules::MatchesReturnMarker(url, second);
}

// The argument must already be in lower case; the pending URL and the markers are lowered here.
// The pending link has to match as a whole, so a pending "/A" matches "/a" but not "/a?x=1", while
// a ready marker may stand anywhere in the URL.
bool HasArrived(const std::string& lowerRequestUrl) {
    if (AppDelegate::LinkPending && ToLowerAscii(AppDelegate::PendingUrl.value_or("")) == lowerRequestUrl) {
        return true;
    }
    for (const auto& marker : UrlRules::ReadyPageMarkers()) {
        if (Contains(lowerRequestUrl, ToLowerAscii(marker))) {
            return true;
        }
    }
    return false;
}

// The offline page's own load is not a request to leave it: answering it with the start page would
// show the offline page again, and again, while the device stays offline.
bool IsOfflinePage(const std::string& lowerUrl) {
    // The text is not lowered here, so it has to be written in lower case to be found in a lowered
    // URL.
    return Contains(lowerUrl, Texts::OfflinePageUrlText);
}

// Overwrites the start mode and both page values. SavePageValuesAsync can fill the two page values
// again, but not the start mode.
void ClearStoredValues() {
    UserDefaultsHelper::SaveString("", PushRegistrationManager::StartModeKey());
    UserDefaultsHelper::SaveString("", PushRegistrationManager::EncryptedValueKey());
    UserDefaultsHelper::SaveString("", PushRegistrationManager::SecondValueKey());
}

}  // namespace

Platform::Task<bool> TessrinWkController::HandlePageRequestAsync(Platform::WebView& webView,
                                                                 Platform::UrlRequest request,
                                                                 long navigationType) {
    // The return value tells whether the page may load the URL: true lets it load, false stops it
    // because the app has taken over or refused it.
    bool handled = true;
    // This is the only await in the method. The statics are written after it, so no other request
    // can replace RequestUrl through a suspension before DispatchPageRequest reads it.
    const Platform::JsResult probe = co_await webView.ReadJavaScriptValue(Texts::RequestProbeScript);
    if (!probe.text) {
        throw Platform::Error("the page did not answer the request probe");
    }
    FileLogger::Log(AppVariant::Portal, *probe.text);

    bool indicatorFlag = true;
    RequestUrl = request.url;
    LowerRequestUrl = ToLowerAscii(RequestUrl);
    // Tests from here on use this copy, so they keep the same URL even if a called method changes
    // the static one.
    const std::string lower = LowerRequestUrl;

    // From here the order decides: the first test that matches wins and ends the request. A URL
    // that holds both this text and the document text opens in plain mode.
    if (Contains(lower, ToLowerAscii(Texts::PlainModeUrlText))) {
        OpenChildBrowser(kPlainMode, RequestUrl);
        co_return false;
    }
    if (Contains(lower, Texts::DocumentModeUrlText)) {
        OpenChildBrowser(kDocumentMode, RequestUrl);
        co_return false;
    }
    if (Contains(lower, Texts::RedirectModeUrlText)) {
        OpenChildBrowser(kRedirectMode, RequestUrl);
        co_return false;
    }
    if (lower.starts_with(Texts::DataUrlPrefix)) {
        ShowDocument(false);
        co_return false;
    }
    if (lower.starts_with(Texts::PageCallbackUrlPrefix)) {
        SendToPage(lower);
        co_return false;
    }
    // The flag makes this happen once per controller. A later request with the same text goes on
    // to the tests below.
    if (Contains(lower, Texts::LastPageRestoreText) && !LastPageRestored) {
        LastPageRestored = true;
        AppDelegate::PendingUrl = UserDefaultsHelper::GetString(Texts::LastPageKey);
        co_return true;
    }
    // An offline page loaded while the network was up (the portal did not answer) stays: its own load
    // is no sign that the network has come back.
    if (Contains(lower, Texts::OfflinePageUrlText) && IsConnected && !offlinePageLoadedOnline_) {
        // Back to the page the offline page replaced, now that the network is back.
        webView.GoBack();
        webView.GoBack();
        co_return true;
    }

    // Clearing comes before the read below, so the overlay test sees the cleared value and not the
    // one from before this request.
    if (UrlRules::HasPageFOrB(lower, AppDelegate::BaseUrl)) {
        ClearStoredValues();
    }
    const std::string stored = UserDefaultsHelper::GetString(PushRegistrationManager::EncryptedValueKey());
    if ((UrlRules::IsPageUrlC(lower, AppDelegate::BaseUrl) ||
         UrlRules::IsPageUrlD(lower, AppDelegate::BaseUrl)) &&
        stored != Texts::BlankText && LaunchOverlay) {
        // The launch image covers the page until the page is revealed.
        LaunchOverlay->SetHidden(false);
    }

    // Types other than these three, such as a reload or a step back, are neither classified nor
    // blocked, so handled stays true for them.
    if (navigationType == kLinkActivated || navigationType == kOther) {
        // The kinds are tried in the order 2, 1, 3, and the first one found sets the scan fields
        // that go with it.
        if (Contains(lower, Texts::ScanKindText2)) {
            ScanKind = Texts::ScanKindText2;
            // The original URL is split, not the lowered one, so the parameter keeps its case. For
            // example, "k:p:C7" gives three parts and the parameter "C7", while "k:p" gives two
            // and an empty parameter.
            const auto parts = Split(RequestUrl, ":");
            ScanParameter = parts.size() > 2 ? parts[2] : "";
        } else if (Contains(lower, Texts::ScanKindText1)) {
            ScanKind = Texts::ScanKindText1;
        } else if (Contains(lower, Texts::ScanKindText3)) {
            ScanKind = Texts::ScanKindText3;
            // Takes what follows the last slash, in its original case: "k/p/Q7" gives "Q7".
            ScanPathSegment = Split(RequestUrl, "/").back();
        } else {
            ScanKind = "";
            ScanPathSegment = "";
        }
        // While the offline page is up, a request for another page is answered with the start page
        // and does not reach the dispatcher, so a scan or download link does nothing in that
        // state.
        if (OfflinePageShown > 0 && !IsOfflinePage(lower)) {
            SetIndicatorVisible(false, false);
            LoadStartPage(false);
            handled = true;
        } else {
            // The dispatcher writes its verdict into handled, which is passed by reference and
            // returned further down.
            DispatchPageRequest(webView, handled, indicatorFlag, lower);
        }
    } else if (navigationType == kFormSubmitted) {
        // Form posts leave the scan fields as they are and hide the indicator on both paths; apart
        // from that they are treated like links.
        SetIndicatorVisible(false, false);
        if (OfflinePageShown > 0 && !IsOfflinePage(lower)) {
            LoadStartPage(false);
            handled = true;
        } else {
            DispatchPageRequest(webView, handled, indicatorFlag, lower);
        }
    }

    // The request after an arrival uses up the flag and skips the arrival test. If request 1
    // arrives, request 2 lands here and resets the flag, and request 3 is tested again.
    if (OverlayRevealed) {
        OverlayRevealed = false;
        SetIndicatorVisible(false, true);
        co_return handled;
    }
    if (HasArrived(lower)) {
        SetIndicatorVisible(false, true);
        if (LaunchOverlay) {
            LaunchOverlay->SetHidden(true);
        }
        // From now on the pending URL no longer counts as an arrival, and HasArrived goes by the
        // ready markers alone.
        AppDelegate::LinkPending = false;
        OverlayRevealed = true;
    }
    co_return handled;
}

// Acts on a URL according to its rule code and reports through handled whether the page may load
// it. It is not a coroutine, so the alerts and the camera question are spawned and continue after
// it has returned.
void TessrinWkController::DispatchPageRequest(Platform::WebView& /*webView*/, bool& handled,
                                              bool& indicatorFlag, const std::string& lowerUrl) {
    int code = UrlRules::kHandledInApp;
    try {
        code = UrlRules::ClassifyLink(lowerUrl, indicatorFlag);
    } catch (const std::exception& e) {
        // Not read, so not routed to the system or a download: it must not load in the page either.
        AnalyticsManager::Instance().LogError(e.what());
        handled = false;
        return;
    }
    try {
        switch (code) {
            case UrlRules::kReturnUrl:
                // Marker pair A is tried before pair B. Each match sets one result URL and clears
                // the other, so there is never a destination left from an earlier return link.
                // With no match, handled keeps the value it came in with.
                if (MatchesAnyReturnMarker(lowerUrl, Texts::ReturnMarkerA1, Texts::ReturnMarkerA2)) {
                    ScanResultUrl = AppDelegate::BaseUrl + Texts::ReturnPagePathA;
                    ScanResultFallbackUrl.clear();
                    handled = true;
                } else if (MatchesAnyReturnMarker(lowerUrl, Texts::ReturnMarkerB1, Texts::ReturnMarkerB2)) {
                    ScanResultFallbackUrl = AppDelegate::BaseUrl + Texts::ReturnPagePathB;
                    ScanResultUrl.clear();
                    handled = true;
                }
                break;
            case UrlRules::kScan: {
                AnalyticsManager::Instance().LogEvent(Texts::CameraScanRequestEvent,
                                                      Texts::CameraScanRequestValue);
                switch (Platform::CameraAuthorization::Shared().AuthorizationStatus()) {
                    case Platform::CameraAuthorization::kAuthorized:
                        StartScan();
                        break;
                    case Platform::CameraAuthorization::kDenied:
                        Platform::Spawn(ShowCameraAccessAlert());
                        break;
                    case Platform::CameraAuthorization::kNotDetermined:
                        // Awaited, never waited for on the main thread: the answer arrives through it.
                        Platform::Spawn(ScanAfterCameraAccessAsync());
                        break;
                    // A status that is none of the three above, such as restricted, gets the alert
                    // without a settings button.
                    default:
                        Platform::Spawn(ShowNoCameraAlert());
                        break;
                }
                // False for every camera state: the URL is a command to the app and not a page to
                // show.
                handled = false;
                break;
            }
            case UrlRules::kDownload:
                RunDownloadBranch(lowerUrl);
                handled = false;
                break;
            case UrlRules::kOpenInSystem:
                SetIndicatorVisible(indicatorFlag, false);
                // The original URL is opened instead of lowerUrl, because paths and query values
                // can depend on case.
                SystemLinkGate::Open(RequestUrl);
                handled = false;
                break;
            case UrlRules::kHandledInApp:
                handled = true;
                break;
            default:
                break;
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// Asks for camera access and then either scans or shows the settings alert. It is spawned without
// anyone awaiting it, so it logs its own errors.
Platform::Task<void> TessrinWkController::ScanAfterCameraAccessAsync() {
    try {
        const bool granted = co_await Platform::CameraAuthorization::Shared().RequestAccess();
        if (granted) {
            StartScan();
        } else {
            Platform::Spawn(ShowCameraAccessAlert());
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// Not a coroutine: it hands back the task of ShowSettingsAlertAsync, which handles the errors
// raised while that task runs.
Platform::Task<void> TessrinWkController::ShowCameraAccessAlert() {
    return ShowSettingsAlertAsync(Texts::ScanEventName, Texts::CameraAccessAlertValue,
                                  Texts::CameraAccessAlertTitle, Texts::CameraAccessAlertMessage);
}

Platform::Task<void> TessrinWkController::ShowNoCameraAlert() {
    try {
        AnalyticsManager::Instance().LogEvent(Texts::ScanEventName, Texts::NoCameraAlertValue);
        // Nothing in the settings gives the app a camera: the one button only dismisses.
        const auto shown = AlertHelper{}.ShowAlert(Texts::NoCameraAlertTitle, Texts::NoCameraAlertMessage,
                                                   {Texts::NoCameraAlertButton}, 0);
        // The chosen button is ignored. The await is there so that a failure while the alert is up
        // reaches the catch below.
        co_await shown;
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

Platform::Task<void> TessrinWkController::ShowPermissionAlert() {
    return ShowSettingsAlertAsync(Texts::PermissionAlertEvent, Texts::PermissionAlertValue,
                                  Texts::PermissionAlertTitle, Texts::PermissionAlertMessage);
}

// The texts are taken by value, so the coroutine owns them while the alert is open and the
// caller's temporaries are gone.
Platform::Task<void> TessrinWkController::ShowSettingsAlertAsync(std::string eventName,
                                                                 std::string eventValue, std::string title,
                                                                 std::string message) {
    try {
        AnalyticsManager::Instance().LogEvent(eventName, eventValue);
        // The order of the buttons is part of the logic: "not now" has index 0 and the settings
        // button index 1, which is what the test below looks for.
        std::vector<std::string> buttons;
        buttons.push_back(Texts::SettingsAlertCancelTitle);
        buttons.push_back(Texts::SettingsAlertOpenTitle);
        // "Not now" only dismisses: Escape and the window's close press it.
        const auto shown = AlertHelper{}.ShowAlert(title, message, buttons, 0);
        const std::int64_t index = co_await shown;
        if (index == 1) {
            SystemLinkGate::Open(Platform::Application::kOpenSettingsUrlString);
        }
    } catch (const std::exception& e) {
        AnalyticsManager::Instance().LogError(e.what());
    }
}

// Returns 0 without a navigation controller or bar, so callers can use the result in layout sums
// without a test of their own.
double TessrinWkController::NavigationBarHeight() const {
    const auto* navigation = GetNavigationController();
    if (navigation == nullptr || !navigation->NavigationBar()) {
        return 0;
    }
    return navigation->NavigationBar()->Frame().height;
}

// Sends the body as it is and returns the answer's text. Send gives back the finished response, so
// the calling thread waits for the network. The body must already be encoded to suit the content
// type.
std::optional<std::string> TessrinWkController::PostText(const std::string& url, const std::string& body) {
    const std::string lower = ToLowerAscii(url);
    if (!lower.starts_with("http://") && !lower.starts_with("https://")) {
        throw Platform::Error("not an HTTP URL: " + url, "InvalidCastException");
    }
    Platform::HttpRequest request;
    request.Method = Texts::PostMethod;
    request.Url = url;
    // The body is sent as UTF-8 bytes; the client sets Content-Length from them.
    request.Headers = {{"Content-Type", Texts::FormPostContentType}};
    request.Body = body;
    const Platform::HttpResponse response = Platform::HttpClient().Send(request);
    // Success means exactly 200. Another success code such as 204 also gives an empty optional,
    // which callers can tell apart from a 200 with an empty body.
    if (response.StatusCode != kHttpOk) {
        return std::nullopt;
    }
    return response.Body;
}

}  // namespace Tessrin::IOS::Views
