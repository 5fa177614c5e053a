#pragma once

#include "platform/core/ClassRegistry.h"
#include "platform/core/Error.h"
#include "platform/web/DecisionHandler.h"
#include "platform/web/NavigationAction.h"

namespace Platform {

class WebView;

// A web view's navigation callbacks, all on the main thread.
class NavigationDelegate : public Object {
public:
    virtual void DecidePolicy(WebView& webView, const NavigationAction& action, DecisionHandler decision) {
        (void)webView;
        (void)action;
        decision(NavigationPolicy::Allow);
    }
    virtual void DidStartProvisionalNavigation(WebView& /*webView*/) {}
    virtual void DidCommitNavigation(WebView& /*webView*/) {}
    virtual void DidFinishNavigation(WebView& /*webView*/) {}
    virtual void DidFailProvisionalNavigation(WebView& /*webView*/, const Error& /*error*/) {}
    virtual void DidFailNavigation(WebView& /*webView*/, const Error& /*error*/) {}
    // The web content process behind the view has ended (crashed or killed): the page is gone. As on the
    // phone, a delegate that does not take it gets the page loaded again.
    virtual void WebContentProcessDidTerminate(WebView& webView);
};

}  // namespace Platform
