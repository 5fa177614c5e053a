// The shared web view, the ways a page is loaded into it, connectivity reactions and the load timer.
#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/TextUtil.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "platform/web/WebsiteDataStore.h"
#include "resources/Texts.h"
#include "services/AnalyticsManager.h"
#include "services/AppVariant.h"
#include "services/ConnectivityMonitor.h"
#include "services/FileLogger.h"
#include "services/LabelSettings.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "web/ActivityIndicator.h"
#include "web/ContainerColors.h"
#include "web/SharedPage.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS::Views {

namespace {

using Platform::TextUtil::Contains;
using Platform::TextUtil::ToLowerAscii;
using Platform::TextUtil::WithoutQuery;

// Creates the shared web view under a launch overlay, loads the start, home, pending and offline
// pages into it, and watches each load for failure. BeginLoad numbers a load, WatchLoad starts the
// timer for it, and EndLoadOnFinish or EndLoadOnFailure closes it. PortalReady separates the
// launch, where one timer spans successive loads, from later loads, which are timed one by one.
// CheckConnectivity keeps the connection flags that LoadStartPage reads. OnPageFinished lifts the
// overlay and records the last page and the home address.
constexpr int kFlexibleWidthAndHeight = 18;
// The first tick, after 60 seconds, shows the slow-load text; the second, after 120 seconds, opens
// the offline page.
constexpr auto kLoadTimerInterval = std::chrono::seconds(60);
constexpr double kPlainRequestTimeoutSeconds = 60;
// RFC 3986: what a query value may hold as it is.
constexpr const char* kUnreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

void ReportError(const std::string& message) {
    AnalyticsManager::Instance().LogError(message);
}

// Throws instead of returning null, so code that can run before EnsureWebView has built the
// overlay must be ready to catch.
Platform::ImageView& RequireLaunchOverlay() {
    if (!TessrinWkController::LaunchOverlay) {
        throw Platform::Error("the launch overlay does not exist");
    }
    return *TessrinWkController::LaunchOverlay;
}

// A character allowed in any part of an address stays as it is. Separators such as "/" and "?"
// therefore survive, and a whole address can be encoded in one go.
std::string EncodeForLoad(const std::string& url) {
    const auto allowed = Platform::AllowedCharacters(Texts::ExtraAllowedCharacters)
                             .Union(Platform::AllowedCharacters::UrlQuery())
                             .Union(Platform::AllowedCharacters::UrlFragment())
                             .Union(Platform::AllowedCharacters::UrlHost())
                             .Union(Platform::AllowedCharacters::UrlPath());
    return Platform::AddPercentEncoding(url, allowed);
}

// The engine's errors for a portal that cannot be reached, as its domain and code name them (GIO's
// timed out, host not found, host unreachable, network unreachable, connection refused; the resolver's
// name not found and temporary failure).
struct UnreachableCause {
    // Both fields are compared as exact text with the error's data, which is why the numeric codes
    // are written as strings.
    std::string_view domain;
    std::string_view code;
};
constexpr UnreachableCause kUnreachableCauses[] = {
    {"g-io-error-quark", "24"},      {"g-io-error-quark", "28"}, {"g-io-error-quark", "37"},
    {"g-io-error-quark", "38"},      {"g-io-error-quark", "39"}, {"g-resolver-error-quark", "0"},
    {"g-resolver-error-quark", "1"},
};
// The web view's own time-out of a load the app started.
constexpr std::string_view kTimedOutCode = "timed-out";

// A partial match is enough, so the offline page is recognized with or without its "home" query.
// Only the address is lowered; OfflinePageUrlText must already be in lower case.
bool IsOfflinePageUrl(const std::string& url) {
    return Contains(ToLowerAscii(url), Texts::OfflinePageUrlText);
}

// On the portal's own site: the offline page speaks of the portal, and polls it to come back.
bool IsPortalUrl(const std::string& url) {
    const std::string lower = ToLowerAscii(url);
    const std::string base = ToLowerAscii(AppDelegate::BaseUrl);
    // An empty base would be a prefix of every address, so it is ruled out first.
    if (base.empty() || !lower.starts_with(base)) {
        return false;
    }
    // The base must end at a boundary: with base "a.b", "a.b/x" and "a.b?y" belong to the portal,
    // but "a.bc" does not. This relies on a base without a closing slash.
    return lower.size() == base.size() ||
           std::string_view("/?#").find(lower[base.size()]) != std::string_view::npos;
}

// Returns the first entry with this key. A missing key and an empty value look the same to the
// caller.
std::string DataOf(const Platform::Error& error, const std::string& key) {
    for (const auto& [name, value] : error.Data()) {
        if (name == key) {
            return value;
        }
    }
    return "";
}

// The address the engine names for a failure, else the one the load started with.
std::string FailedUrl(const Platform::Error& error, const std::string& startUrl) {
    const std::string url = DataOf(error, "url");
    return url.empty() ? startUrl : url;
}

bool IsOwnTimeOut(const Platform::Error& error) {
    return DataOf(error, "code") == kTimedOutCode;
}

// EncodeMarker1 is compared as it stands and so has to be in lower case; EncodeMarker2 is lowered
// here.
bool NeedsEncoding(const std::string& url) {
    const std::string lower = ToLowerAscii(url);
    return Contains(lower, Texts::EncodeMarker1) || Contains(lower, ToLowerAscii(Texts::EncodeMarker2));
}

}  // namespace

// Does nothing when the shared view already exists, so it can be called before every load.
// Failures are reported, not thrown, and the caller gets no sign of them.
void TessrinWkController::EnsureWebView() {
    if (SharedWebView) {
        return;
    }
    try {
        auto preferences = std::make_shared<Platform::WebPreferences>();
        preferences->SetJavaScriptEnabled(true);
        auto configuration = std::make_shared<Platform::WebViewConfiguration>();
        configuration->SetProcessPool(std::make_shared<Platform::ProcessPool>());
        configuration->SetPreferences(preferences);
        configuration->SetDataStore(Platform::WebsiteDataStore::Default());

        const auto& view = GetView();
        SharedWebView = std::make_shared<Platform::WebView>(view->Frame(), configuration);
        SetNeedsStatusBarAppearanceUpdate();
        // Both delegates are given this controller, so callbacks of the shared view reach the
        // controller that created it.
        SharedWebView->SetNavigationDelegate(std::make_shared<NavigationDelegate>(*this));
        SharedWebView->SetUIDelegate(std::make_shared<UIWKDelegate>(*this));
        SharedWebView->SetScrollDecelerationRate(Platform::WebView::kNormalDecelerationRate);
        SharedWebView->SetBackgroundColor(ContainerColors::Background());
        SharedWebView->SetAutoresizingMask(kFlexibleWidthAndHeight);
        view->AddSubview(SharedWebView);

        LaunchOverlay = std::make_shared<Platform::ImageView>();
        LaunchOverlay->SetBackgroundColor(ContainerColors::LaunchOverlay());
        LaunchOverlay->SetHidden(false);
        UpdateLaunchImage();

        StatusLabel = std::make_shared<Platform::Label>();
        StatusLabel->SetTextColor(ContainerColors::Background());
        StatusLabel->SetFont({PushRegistrationManager::GetScanOverlayFontName(), ScaleFontWidth(25)});
        StatusLabel->SetText(Texts::BlankText);
        StatusLabel->SetAlignment(Platform::TextAlignment::Center);
        StatusLabel->SetHidden(true);
        ApplyLabelSettings(*StatusLabel);
        // The label starts inside the overlay and disappears with it. TickLoadTimer moves it to
        // the window, and EndLoadTimer brings it back.
        LaunchOverlay->AddSubview(StatusLabel);
        if (!AppDelegate::Window) {
            throw Platform::Error("the application window does not exist");
        }
        // Added to the window rather than to the controller's view, so that it covers the web view
        // too.
        AppDelegate::Window->AddSubview(LaunchOverlay);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// Does not throw: a load that cannot be started is dropped silently. The address is encoded only
// when it holds one of the markers, and only the start page gets the extra header.
void TessrinWkController::LoadUrl(const std::string& url) {
    try {
        const std::string target = NeedsEncoding(url) ? EncodeForLoad(url) : url;
        auto& webView = SharedPage::RequireWebView();
        const std::string startPage = UrlRules::StartPageUrl(AppDelegate::BaseUrl);
        if (ToLowerAscii(target) == ToLowerAscii(startPage)) {
            // Built from the canonical start page, whatever the letter case of the argument.
            Platform::UrlRequest request{.url = startPage};
            request.headers[Texts::StartPageHeaderName] = AppDelegate::BaseUrl + Texts::StartPageHeaderPath;
            webView.LoadRequest(request);
        } else {
            Platform::UrlRequest request{.url = target};
            // Takes a cached answer whatever its age and asks the network only when there is none.
            request.cachePolicy = Platform::UrlRequest::kReturnCacheDataElseLoad;
            request.timeoutSeconds = kPlainRequestTimeoutSeconds;
            webView.LoadRequest(request);
        }
        // Reached only after the request was handed to the web view; after an exception the flag
        // keeps its value.
        RequestPending = false;
    } catch (...) {
        // Nothing is loaded; the web view keeps its page.
    }
}

// The first case that applies wins: no connection, home requested, a start mode that forces the
// start page, a pending address, then the home address. With useHome set and no HomeUrl nothing is
// loaded, and the current page stays.
void TessrinWkController::LoadStartPage(bool useHome) {
    EnsureWebView();
    if (!IsConnected) {
        FileLogger::Log(AppVariant::Portal,
                        Texts::BaseUrlInfoPrefix + AppDelegate::BaseUrl + Texts::OfflineLogSuffix);
        OfflinePageShown = 1;
        ShowOfflinePageReturningTo(AppDelegate::HomeUrl.value_or(""));
        return;
    }
    if (useHome) {
        if (AppDelegate::HomeUrl) {
            LoadUrl(*AppDelegate::HomeUrl);
        }
        return;
    }
    OfflinePageShown = 0;
    const std::string startMode = UserDefaultsHelper::GetString(PushRegistrationManager::StartModeKey());
    // Either value leads to the start page and leaves PendingUrl untouched, so it remains for a
    // later call.
    if (startMode == Texts::StartModeValue1 || startMode == Texts::FlagAliasReplacement2) {
        LoadUrl(UrlRules::StartPageUrl(AppDelegate::BaseUrl));
        return;
    }
    if (AppDelegate::PendingUrl && !AppDelegate::PendingUrl->empty()) {
        LoadUrl(*AppDelegate::PendingUrl);
        // Emptied so that the pending address is opened once. LoadUrl swallows its errors, so this
        // happens even if the load could not start.
        AppDelegate::PendingUrl = "";
    } else if (AppDelegate::HomeUrl) {
        LoadUrl(*AppDelegate::HomeUrl);
    }
}

void TessrinWkController::ShowOfflinePage() {
    ShowOfflinePage(AppDelegate::HomeUrl.value_or(""));
}

void TessrinWkController::ShowOfflinePage(const std::string& returnUrl) {
    // The overlay has to go first, or it would cover the offline page. Without an overlay this
    // throws and nothing is loaded.
    RequireLaunchOverlay().SetHidden(true);
    AnalyticsManager::Instance().LogEvent(Texts::ConnectivityEventName, Texts::OfflinePageEventValue);
    const std::string path = Platform::Bundle::Main().ResourcePath() + "/" + Texts::OfflinePageFileName;
    std::string fileUrl =
        "file://" + Platform::AddPercentEncoding(path, Platform::AllowedCharacters::UrlPath());
    // The page checks the portal every few seconds and opens the page to return to once it answers.
    if (!returnUrl.empty()) {
        // Everything but unreserved characters is encoded, so the return address cannot break out
        // of its query value: "a?b=c" becomes "a%3Fb%3Dc".
        fileUrl +=
            "?home=" + Platform::AddPercentEncoding(returnUrl, Platform::AllowedCharacters(kUnreserved));
    }
    SharedPage::RequireWebView().LoadRequest(Platform::UrlRequest{.url = fileUrl});
}

void TessrinWkController::ShowOfflinePageReturningTo(const std::string& returnUrl) {
    // Records whether there was a connection when the offline page was opened: true means that the
    // portal failed although the network was there.
    offlinePageLoadedOnline_ = IsConnected;
    ShowOfflinePage(returnUrl);
}

// A lost offline page is ignored, because opening it again for its own failure could go round in
// circles. A lost portal page becomes the page to return to; for any other address the home page
// is used.
void TessrinWkController::GiveUpLostPage(const std::string& lostUrl) {
    if (IsOfflinePageUrl(lostUrl)) {
        return;
    }
    Platform::Console::WriteLine(Texts::LostPageGivenUpLogText);
    try {
        ShowOfflinePageReturningTo(IsPortalUrl(lostUrl) ? lostUrl : AppDelegate::HomeUrl.value_or(""));
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// An address with one of the three markers is stored; any other clears the stored one, unless
// LastPageRestored is set. The markers are compared with a lowered address and must be in lower
// case themselves.
void TessrinWkController::SaveLastPage(const std::string& url) {
    try {
        const std::string lower = ToLowerAscii(url);
        if (Contains(lower, Texts::LastPageMarker1) || Contains(lower, Texts::LastPageMarker2) ||
            Contains(lower, Texts::LastPageMarker3)) {
            UserDefaultsHelper::SaveString(url, Texts::LastPageKey);
            AnalyticsManager::Instance().LogEvent(Texts::PageEventName, Texts::PageEventPrefix + url);
        } else if (!LastPageRestored) {
            UserDefaultsHelper::SaveString("", Texts::LastPageKey);
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

void TessrinWkController::CheckConnectivity() {
    try {
        // Set before anything else, because LoadStartPage reads IsConnected to choose between a
        // real page and the offline page.
        IsConnected = ConnectivityMonitor::Instance().IsConnected();
        if (IsConnected) {
            AnalyticsManager::Instance().LogEvent(Texts::ConnectivityEventName, Texts::OnlineEventValue);
            IsOnline = true;
            const auto current = SharedWebView ? SharedWebView->Url() : std::nullopt;
            if (current && Contains(ToLowerAscii(*current), Texts::OfflinePageUrlText)) {
                // Leaves the offline page for the home address. Without a HomeUrl no load starts
                // and the offline page stays.
                LoadStartPage(true);
            }
            return;
        }
        AnalyticsManager::Instance().LogEvent(Texts::ConnectivityEventName, Texts::OfflineEventValue);
        IsOnline = false;
        // During the launch a lost connection leads to the offline page, since IsConnected is
        // false by now. After the launch the page on screen is left alone.
        if (!PortalReady) {
            LoadStartPage(false);
        }
        // Covers an overlay that is still up although the portal is ready. If the call above has
        // just shown the offline page, the overlay is already hidden and this does nothing.
        if (LaunchOverlay && !LaunchOverlay->Hidden()) {
            LoadStartPage(false);
        }
    } catch (const std::exception& e) {
        ReportError(Texts::ConnectivityErrorPrefix + e.what());
    }
}

// Runs the work immediately, on the caller's stack, once the first page is settled; until then it
// is queued and later run in the order it was added.
void TessrinWkController::AfterFirstPage(std::function<void()> work) {
    if (firstPageSettled_) {
        work();
        return;
    }
    afterFirstPage_.push_back(std::move(work));
}

void TessrinWkController::SettleFirstPage() {
    if (firstPageSettled_) {
        return;
    }
    // Set before the loop, so that work which calls AfterFirstPage again runs at once instead of
    // joining a list that will not be run a second time.
    firstPageSettled_ = true;
    // Taken first: a piece of work may ask for more.
    for (const auto& work : std::exchange(afterFirstPage_, {})) {
        work();
    }
}

// Only logs, and leaves the first page unsettled, so further failures are logged as well until
// SettleFirstPage is called.
void TessrinWkController::ReportFirstPageFailure(const Platform::WebView& webView,
                                                 const Platform::Error& error) {
    if (firstPageSettled_) {
        return;
    }
    std::string url = DataOf(error, "url");
    // An engine that does not name the failing address: the first page is the one loaded last.
    if (url.empty() && !webView.Loads().empty()) {
        url = webView.Loads().back().url;
    }
    Platform::Console::WriteLine(Texts::FirstPageFailedLogPrefix + url + ": " + error.Message());
}

void TessrinWkController::OnLoadFailed() {
    try {
        SetIndicatorVisible(false, true);
    } catch (...) {
        // Before the launch overlay exists there is no overlay to hide.
    }
}

void TessrinWkController::StartLoadTimer() {
    // During the launch a running timer is kept, so a chain of loads shares one limit of 120
    // seconds. Once the portal is ready, the timer starts afresh.
    if (LoadTimer && !PortalReady) {
        return;
    }
    EndLoadTimer();
    // Each timer gets its own count from zero, shared between its ticks.
    auto ticks = std::make_shared<int>(0);
    LoadTimer = Platform::MainLoop::Current().StartRepeating(kLoadTimerInterval,
                                                             [this, ticks] { TickLoadTimer(*ticks); });
}

// The count is 0 on the first tick, which only shows the status text, and 1 on the second, which
// also gives up and opens the offline page.
void TessrinWkController::TickLoadTimer(int& ticks) {
    if (StatusLabel) {
        StatusLabel->SetText(SlowLoadText);
        StatusLabel->SetHidden(false);
        if (LaunchOverlay && AppDelegate::Window) {
            // Over a portal page the launch overlay is gone: the status shows over the page instead, on a
            // background of its own that the page's colours cannot swallow.
            if (LaunchOverlay->Hidden()) {
                StatusLabel->SetBackgroundColor(ContainerColors::StatusOverPage());
            }
            // Above the activity overlay's veil, on the launch screen too, where it would dim the text.
            AppDelegate::Window->AddSubview(StatusLabel);
        }
    }
    if (ticks == 1) {
        // The launch returns to its home page; a later portal load to the page it was asked for.
        const std::string returnUrl = PortalReady && IsPortalUrl(currentLoad_.url)
                                          ? currentLoad_.url
                                          : AppDelegate::HomeUrl.value_or("");
        // Stopping first hides the status label and returns it to the overlay, so it does not lie
        // across the offline page.
        StopLoadTimer();
        try {
            ShowOfflinePageReturningTo(returnUrl);
        } catch (const std::exception& e) {
            // A timer has no caller to hand the failure to.
            ReportError(e.what());
        }
    }
    ++ticks;
}

// Adds the picker clean-up to EndLoadTimer. The load bookkeeping below calls EndLoadTimer directly
// and so does not touch a picker.
void TessrinWkController::StopLoadTimer() {
    EndLoadTimer();
    // A picker still on screen belongs to a running scan; only one left behind is disposed.
    if (BarcodePicker && BarcodePicker->PresentingViewController() == nullptr) {
        BarcodePicker->Dispose();
        BarcodePicker.reset();
    }
}

// Can be called at any time: without a timer it returns and leaves the label alone. Otherwise it
// undoes what TickLoadTimer did to the label: its text, background and place in the window.
void TessrinWkController::EndLoadTimer() {
    if (!LoadTimer) {
        return;
    }
    LoadTimer->Invalidate();
    LoadTimer.reset();
    if (StatusLabel) {
        StatusLabel->SetHidden(true);
        StatusLabel->SetText(Texts::BlankText);
        StatusLabel->SetBackgroundColor(Platform::Color::Clear());
        if (LaunchOverlay && StatusLabel->Superview() != LaunchOverlay.get()) {
            LaunchOverlay->AddSubview(StatusLabel);
        }
    }
}

// The returned number identifies the load for WatchLoad. After load 4 has begun, WatchLoad(3) sees
// that 3 is out of date and starts no timer. During the launch the running timer is kept for the
// new load.
std::uint64_t TessrinWkController::BeginLoad(const std::string& url, bool backForward) {
    if (PortalReady) {
        EndLoadTimer();
    }
    currentLoad_ = PortalLoad{++loadsStarted_, url, backForward};
    return currentLoad_.number;
}

void TessrinWkController::WatchLoad(std::uint64_t load) {
    // The offline page is no portal load: it keeps trying by itself.
    if (load != currentLoad_.number || currentLoad_.finished || IsOfflinePageUrl(currentLoad_.url)) {
        return;
    }
    // After the launch a failed load needs no more watching. During the launch it does, because
    // the timer has to keep running until a page finishes or the wait is over.
    if (PortalReady && currentLoad_.ended) {
        return;
    }
    StartLoadTimer();
}

// "ended" is set for either outcome, "finished" only here for success; WatchLoad treats the two
// differently during the launch.
void TessrinWkController::EndLoadOnFinish() {
    currentLoad_.ended = true;
    currentLoad_.finished = true;
    EndLoadTimer();
}

// The offline page opens only for an unreachable portal address that was not a back or forward
// move. During the launch a time-out returns early and leaves the timer running, while a refused
// connection goes to the offline page at once. After the launch the timer ends on any failure, and
// a time-out opens the offline page too.
void TessrinWkController::EndLoadOnFailure(const Platform::Error& error) {
    currentLoad_.ended = true;
    const std::string failedUrl = FailedUrl(error, currentLoad_.url);
    const bool portalUnreachable =
        IsUnreachable(error) && !currentLoad_.backForward && IsPortalUrl(failedUrl);
    if (!PortalReady) {
        // The launch keeps its timer for a load that is only slow, the web view's own time-out among
        // them; a portal that cannot be reached at all needs no wait.
        if (!portalUnreachable || IsOwnTimeOut(error)) {
            return;
        }
    }
    EndLoadTimer();
    if (!portalUnreachable) {
        return;
    }
    try {
        ShowOfflinePageReturningTo(failedUrl);
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// The web view's own time-out counts whatever its domain. Otherwise domain and code must match in
// the same row: code "0" counts for the resolver but not for "g-io-error-quark".
bool TessrinWkController::IsUnreachable(const Platform::Error& error) {
    if (IsOwnTimeOut(error)) {
        return true;
    }
    const std::string domain = DataOf(error, "domain");
    const std::string code = DataOf(error, "code");
    for (const auto& cause : kUnreachableCauses) {
        if (domain == cause.domain && code == cause.code) {
            return true;
        }
    }
    return false;
}

// Showing always goes through. Hiding needs a hidden launch overlay, and "force" does not get
// round that; it is merely passed on to the indicator. A hide request before the overlay exists
// throws.
void TessrinWkController::SetIndicatorVisible(bool show, bool force) {
    if (show) {
        Controls::ActivityIndicator::Show();
        return;
    }
    // While the launch overlay still covers the window, hide requests are ignored.
    if (RequireLaunchOverlay().Hidden()) {
        Controls::ActivityIndicator::Hide(force);
    }
}

void TessrinWkController::OnPageFinished() {
    try {
        // Once the overlay has been lifted for a ready page, later pages only hide the indicator;
        // the last page and HomeUrl are no longer updated here.
        if (OverlayRevealed) {
            SetIndicatorVisible(false, false);
            return;
        }
        SetIndicatorVisible(true, false);
        ChooseLaunchImages();
        // Without a current URL there is no page: saving it would wipe the remembered last page.
        const auto current = SharedPage::RequireWebView().Url();
        if (!current) {
            throw Platform::Error("the finished page has no URL");
        }
        const std::string url = *current;
        SaveLastPage(url);
        const std::string lower = ToLowerAscii(url);
        // One matching marker is enough to end the launch. OverlayRevealed then sends later calls
        // to the short path at the top, and HomeUrl stays as it was.
        for (const auto& marker : UrlRules::ReadyPageMarkers()) {
            if (Contains(lower, ToLowerAscii(marker))) {
                SetIndicatorVisible(false, true);
                RequireLaunchOverlay().SetHidden(true);
                RequestPending = false;
                OverlayRevealed = true;
                return;
            }
        }
        AnalyticsManager::Instance().LogEvent(Texts::PageFinishedEventName,
                                              Texts::PageFinishedEventPrefix + WithoutQuery(url));
        // OfflineHandled limits this to one time. It is set after the offline page was requested,
        // so if that throws, the next finished page tries again.
        if (!IsOnline && !OfflineHandled) {
            FileLogger::Log(AppVariant::Portal, Texts::FinishOfflineLogPrefix + AppDelegate::BaseUrl +
                                                    Texts::FinishOfflineLogSuffix);
            OfflinePageShown = 1;
            ShowOfflinePageReturningTo(AppDelegate::HomeUrl.value_or(""));
            OfflineHandled = true;
        }
        // Such a page changes neither HomeUrl nor the overlay.
        if (Contains(lower, Texts::FinishSkipMarker)) {
            return;
        }
        // An address of 8 characters or fewer, or the fallback value, is not taken as a home page.
        if (url.size() > 8 && url != Texts::LocationFallbackValue) {
            auto& overlay = RequireLaunchOverlay();
            // While the overlay is still up, the finished page lifts it and the start page becomes
            // home. With the overlay already hidden, the finished address itself becomes home.
            if (overlay.Hidden()) {
                AppDelegate::HomeUrl = url;
            } else {
                AppDelegate::HomeUrl = UrlRules::StartPageUrl(AppDelegate::BaseUrl);
                overlay.SetHidden(true);
            }
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
    }
}

// Reads the current user agent by script and appends the separator and the phone or tablet suffix.
// If the script yields no text, nothing is changed.
Platform::Task<void> TessrinWkController::ApplyUserAgentAsync() {
    try {
        auto& webView = SharedPage::RequireWebView();
        const auto result = co_await webView.ReadJavaScriptValue(Texts::UserAgentScript);
        if (!result.text) {
            co_return;
        }
        const std::string& suffix = IsPhone() ? Texts::PhoneUserAgentSuffix : Texts::TabletUserAgentSuffix;
        // The web view is fetched again because the shared one may have changed while the script
        // was awaited.
        SharedPage::RequireWebView().SetCustomUserAgent(*result.text + Texts::UserAgentSeparator + suffix);
    } catch (...) {
        // The user agent stays as it was.
    }
}

}  // namespace Tessrin::IOS::Views
