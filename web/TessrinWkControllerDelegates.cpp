// The shared web view's delegates: every navigation is decided here, started navigations go through the
// page-request handler, finished ones through the page flows, and the page's panels become native alerts.
#include <algorithm>
#include <exception>

#include "notifications/PushRegistrationManager.h"
#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/TextUtil.h"
#include "platform/ui/Application.h"
#include "resources/Texts.h"
#include "services/UserDefaultsHelper.h"
#include "shell/AppDelegate.h"
#include "web/ScriptPanels.h"
#include "web/SystemLinkGate.h"
#include "web/TessrinWkController.h"
#include "web/UrlRules.h"

namespace Tessrin::IOS::Views {

bool TessrinWkController::NavigationDelegate::LoadTimerStarted = false;
bool TessrinWkController::NavigationDelegate::HandOverVetoed = false;

namespace {

using Platform::NavigationPolicy;
using Platform::TextUtil::Contains;
using Platform::TextUtil::ToLowerAscii;

constexpr long kReload = static_cast<long>(Platform::NavigationType::Reload);
constexpr long kBackForward = static_cast<long>(Platform::NavigationType::BackForward);
constexpr int kHandOverMode = 2;

// The same three tests, in the same order, as the classifier's scan step.
bool IsScanRequest(const std::string& url, const std::string& lower) {
    return Contains(url, Texts::ScanKindText1) || Contains(lower, Texts::ScanKindText2) ||
           Contains(lower, Texts::ScanKindText3);
}

void HideIndicatorIfPossible() {
    try {
        TessrinWkController::SetIndicatorVisible(false, false);
    } catch (...) {
        // No launch overlay yet: there is no indicator to hide.
    }
}

}  // namespace

TessrinWkController::NavigationDelegate::NavigationDelegate(TessrinWkController& owner)
    : Owner(owner), SystemLinkTexts{Texts::SystemLinkText1, Texts::SystemLinkText2} {}

void TessrinWkController::NavigationDelegate::DecidePolicy(Platform::WebView& webView,
                                                           const Platform::NavigationAction& action,
                                                           Platform::DecisionHandler decision) {
    Platform::Spawn(DecidePolicyAsync(webView, action, std::move(decision)));
}

// Every path answers the decision exactly once, as its last action. A decision that fails is
// cancelled: a request we could not judge must not load (fail closed).
Platform::Task<void> TessrinWkController::NavigationDelegate::DecidePolicyAsync(
    Platform::WebView& webView, Platform::NavigationAction action, Platform::DecisionHandler decision) {
    NavigationPolicy policy = NavigationPolicy::Cancel;
    try {
        policy = co_await DecideAsync(webView, std::move(action));
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(Texts::DecideFailedLogPrefix + e.what());
        policy = NavigationPolicy::Cancel;
    }
    decision(policy);
}

Platform::Task<NavigationPolicy> TessrinWkController::NavigationDelegate::DecideAsync(
    Platform::WebView& webView, Platform::NavigationAction action) {
    const std::string url = action.request.url;
    const std::string lower = ToLowerAscii(url);
    LastNavigationType = static_cast<long>(action.navigationType);
    const long navigationType = LastNavigationType;

    if (IsScanRequest(url, lower)) {
        co_await Owner.HandlePageRequestAsync(webView, action.request, navigationType);
        co_return NavigationPolicy::Cancel;
    }
    if (std::find(SystemLinkTexts.begin(), SystemLinkTexts.end(), url) != SystemLinkTexts.end()) {
        SystemLinkGate::Open(url);
        co_return NavigationPolicy::Cancel;
    }
    if (Contains(lower, Texts::DocumentRequestText) && Contains(lower, Texts::DocumentKind1)) {
        co_await Owner.HandlePageRequestAsync(webView, action.request, navigationType);
        co_return NavigationPolicy::Cancel;
    }
    if (Contains(lower, Texts::PortalRedirectText1) || Contains(lower, Texts::PortalRedirectText2)) {
        LoadUrl(AppDelegate::BaseUrl + Texts::PortalRedirectPath);
        co_return NavigationPolicy::Cancel;
    }
    if (navigationType == kReload) {
        Platform::Console::WriteLine(Texts::ReloadLogText);
    }
    if (!HandOverVetoed && Contains(url, Texts::HandOverPath)) {
        const Platform::JsResult value = co_await webView.ReadJavaScriptValue(Texts::HandOverValueScript);
        if (!value.text) {
            throw Platform::Error("the page gave no hand-over value");
        }
        Owner.OpenChildBrowser(kHandOverMode, AppDelegate::BaseUrl, *value.text);
        co_return NavigationPolicy::Cancel;
    }
    // The page-request handler could not tell a download or a link for the system in it.
    if (!UrlRules::IsReadable(url)) {
        Platform::Console::WriteLine(Texts::DecideFailedLogPrefix + UrlRules::kUnreadableReason);
        co_return NavigationPolicy::Cancel;
    }
    // A request for a new window (no target frame) is allowed without a load of its own: the UI
    // delegate then loads it into this web view, so it loads once, not twice.
    co_return NavigationPolicy::Allow;
}

void TessrinWkController::NavigationDelegate::DidStartProvisionalNavigation(Platform::WebView& webView) {
    // The navigation that starts is the one decided last.
    const std::uint64_t load =
        Owner.BeginLoad(webView.Url().value_or(""), LastNavigationType == kBackForward);
    Platform::Spawn(DidStartProvisionalNavigationAsync(webView, load));
}

Platform::Task<void> TessrinWkController::NavigationDelegate::DidStartProvisionalNavigationAsync(
    Platform::WebView& webView, std::uint64_t load) {
    const long navigationType = LastNavigationType;
    try {
        const auto typeName =
            Platform::NavigationTypeName(static_cast<Platform::NavigationType>(navigationType));
        if (UrlRules::IsPageUrlC(RequestUrl, AppDelegate::BaseUrl) &&
            typeName == Texts::StartModeNavigationType && SharedWebView) {
            const Platform::JsResult mode =
                co_await SharedWebView->ReadJavaScriptValue(Texts::StartModeScript);
            if (mode.text) {
                UserDefaultsHelper::SaveString(*mode.text, PushRegistrationManager::StartModeKey());
            }
        }
    } catch (...) {
        // The start mode stays as it was; the request handling below goes on.
    }
    try {
        const Platform::UrlRequest current{.url = webView.Url().value_or("")};
        const bool goOn = co_await Owner.HandlePageRequestAsync(webView, current, navigationType);
        if (!goOn) {
            webView.StopLoading();
            co_return;
        }
        if (navigationType == kBackForward) {
            co_return;
        }
        Owner.WatchLoad(load);
        LoadTimerStarted = true;
        // A load that already failed or finished while the handler waited gets no indicator: nothing
        // would hide it again.
        if (!Owner.OverlayRevealed && webView.IsLoading()) {
            SetIndicatorVisible(true, false);
        }
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(Texts::StartFailedLogPrefix + e.what());
        // The launch's count still runs: a first load whose start could not be handled, and which the
        // engine then never ends, must not keep the launch screen up for ever.
        if (!Owner.PortalReady) {
            Owner.WatchLoad(load);
        }
    }
}

void TessrinWkController::NavigationDelegate::DidCommitNavigation(Platform::WebView& webView) {
    const std::string url = webView.Url().value_or("");
    Platform::Console::WriteLine(Texts::CommitUrlLogPrefix + url);
    Platform::Console::WriteLine(
        Texts::CommitNavigationLogPrefix +
        Platform::NavigationTypeName(static_cast<Platform::NavigationType>(LastNavigationType)));
    Platform::Console::WriteLine(Texts::CommitLogPrefix + url);
}

void TessrinWkController::NavigationDelegate::DidFinishNavigation(Platform::WebView& /*webView*/) {
    processRecovery_.PageFinished();
    Owner.EndLoadOnFinish();
    Platform::Spawn(DidFinishNavigationAsync());
}

// The page's scanner settings are read on every finished page, before a scan request from it can be
// handled; the page-state check follows the page-finished work.
Platform::Task<void> TessrinWkController::NavigationDelegate::DidFinishNavigationAsync() {
    Platform::Spawn(Owner.ReadPageSettingsAsync());
    co_await Owner.PageFinishedAsync();
    Owner.SettleFirstPage();
    Platform::Spawn(Owner.CheckPageStateAsync());
}

void TessrinWkController::NavigationDelegate::DidFailProvisionalNavigation(Platform::WebView& webView,
                                                                           const Platform::Error& error) {
    Owner.ReportFirstPageFailure(webView, error);
    Owner.OnLoadFailed();
    HideIndicatorIfPossible();
    Owner.EndLoadOnFailure(error);
    Owner.SettleFirstPage();
}

void TessrinWkController::NavigationDelegate::DidFailNavigation(Platform::WebView& webView,
                                                                const Platform::Error& error) {
    Owner.ReportFirstPageFailure(webView, error);
    Owner.OnLoadFailed();
    HideIndicatorIfPossible();
    Owner.EndLoadOnFailure(error);
    Owner.SettleFirstPage();
}

void TessrinWkController::NavigationDelegate::WebContentProcessDidTerminate(Platform::WebView& webView) {
    processRecovery_.ProcessLost(webView, [&] { Owner.GiveUpLostPage(webView.Url().value_or("")); });
}

void TessrinWkController::UIWKDelegate::RunJavaScriptAlertPanel(Platform::WebView& /*webView*/,
                                                                const std::string& message,
                                                                std::function<void()> completion) {
    ScriptPanels::PresentAlert(Owner, message, std::move(completion));
}

void TessrinWkController::UIWKDelegate::RunJavaScriptConfirmPanel(Platform::WebView& /*webView*/,
                                                                  const std::string& message,
                                                                  std::function<void(bool)> completion) {
    ScriptPanels::PresentConfirm(Owner, message, std::move(completion));
}

std::shared_ptr<Platform::WebView> TessrinWkController::UIWKDelegate::CreateWebView(
    Platform::WebView& webView, const std::shared_ptr<Platform::WebViewConfiguration>& /*configuration*/,
    const Platform::NavigationAction& action) {
    // The page's new window opens in this web view; the decision allowed it without loading it.
    if (!action.hasTargetFrame) {
        webView.LoadRequest(action.request);
    }
    Platform::Console::WriteLine(action.request.url);
    return nullptr;
}

}  // namespace Tessrin::IOS::Views
