#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/ClassRegistry.h"
#include "platform/web/NavigationAction.h"

namespace Platform {

class WebView;
class WebViewConfiguration;

// A web view's page-dialog and new-window callbacks, all on the main thread. Each completion must be
// called once; the page waits until it is.
class UIDelegate : public Object {
public:
    virtual void RunJavaScriptAlertPanel(WebView& /*webView*/, const std::string& /*message*/,
                                         std::function<void()> completion) {
        completion();
    }
    virtual void RunJavaScriptConfirmPanel(WebView& /*webView*/, const std::string& /*message*/,
                                           std::function<void(bool)> completion) {
        completion(false);
    }
    // A page asks for a new window; return a web view made with the given configuration, or null to refuse.
    virtual std::shared_ptr<WebView> CreateWebView(
        WebView& /*webView*/, const std::shared_ptr<WebViewConfiguration>& /*configuration*/,
        const NavigationAction& /*action*/) {
        return nullptr;
    }
};

}  // namespace Platform
