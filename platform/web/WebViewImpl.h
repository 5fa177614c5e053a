#pragma once

#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "platform/web/JsResult.h"
#include "platform/web/WebViewConfiguration.h"

namespace Platform {

class WebView;

// What a backend implements for a web view; WebView keeps the shared rules and calls these.
class WebViewImpl {
public:
    virtual ~WebViewImpl() = default;
    virtual Task<JsResult> EvaluateJavaScript(const std::string& script) = 0;
};

// The backend's factory of web views.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual std::unique_ptr<WebViewImpl> CreateWebView(WebView& owner,
                                                       const std::shared_ptr<WebViewConfiguration>& configuration) = 0;
};

}  // namespace Platform
