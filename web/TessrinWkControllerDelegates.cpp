// The shared web view's delegates. Until page requests are handled here, every navigation is
// allowed and finished pages go through the container's page-finished step.
#include "platform/core/Console.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

bool TessrinWkController::NavigationDelegate::LoadTimerStarted = false;

void TessrinWkController::NavigationDelegate::DecidePolicy(Platform::WebView& /*webView*/,
                                                           const Platform::NavigationAction& action,
                                                           Platform::DecisionHandler decision) {
    LastNavigationType = static_cast<long>(action.navigationType);
    // A request for a new window is allowed here and then kept in this web view by the UI delegate.
    decision(Platform::NavigationPolicy::Allow);
}

void TessrinWkController::NavigationDelegate::DidStartProvisionalNavigation(Platform::WebView& /*webView*/) {
    if (LastNavigationType == static_cast<long>(Platform::NavigationType::BackForward)) {
        return;
    }
    try {
        if (!LoadTimerStarted) {
            Owner.StartLoadTimer();
            LoadTimerStarted = true;
        }
        if (!Owner.OverlayRevealed) {
            SetIndicatorVisible(true, false);
        }
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(e.what());
    }
}

void TessrinWkController::NavigationDelegate::DidFinishNavigation(Platform::WebView& /*webView*/) {
    Owner.StopLoadTimer();
    Owner.OnPageFinished();
    if (IsOnline) {
        Owner.PortalReady = true;
    }
    try {
        SetIndicatorVisible(false, true);
    } catch (...) {
        // No launch overlay yet: nothing to hide.
    }
}

void TessrinWkController::NavigationDelegate::DidFailProvisionalNavigation(Platform::WebView& /*webView*/,
                                                                           const Platform::Error& /*error*/) {
    Owner.OnLoadFailed();
    try {
        SetIndicatorVisible(false, false);
    } catch (...) {
        // No launch overlay yet: nothing to hide.
    }
}

void TessrinWkController::NavigationDelegate::DidFailNavigation(Platform::WebView& webView,
                                                                const Platform::Error& error) {
    DidFailProvisionalNavigation(webView, error);
}

std::shared_ptr<Platform::WebView> TessrinWkController::UIWKDelegate::CreateWebView(
    Platform::WebView& webView, const std::shared_ptr<Platform::WebViewConfiguration>& /*configuration*/,
    const Platform::NavigationAction& action) {
    // The page's new window opens in this web view.
    webView.LoadRequest(action.request);
    return nullptr;
}

}  // namespace Tessrin::IOS::Views
