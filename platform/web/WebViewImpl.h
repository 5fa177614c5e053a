#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Task.h"
#include "platform/foundation/UrlRequest.h"
#include "platform/web/JsResult.h"
#include "platform/web/WebViewConfiguration.h"

namespace Platform {

class WebView;

// What a backend implements for a web view; WebView keeps the shared rules and calls these. The
// backend reports navigation events to the owner's delegates (WebView::GetNavigationDelegate()).
class WebViewImpl {
public:
    virtual ~WebViewImpl() = default;

    virtual void LoadRequest(const UrlRequest& request) = 0;
    virtual void LoadFileUrl(const std::string& fileUrl, const std::string& readAccessUrl) = 0;
    virtual void LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                          const std::string& baseUrl) = 0;
    virtual void StopLoading() = 0;
    virtual void GoBack() = 0;
    virtual bool CanGoBack() const = 0;
    virtual void Reload() = 0;
    virtual bool IsLoading() const = 0;
    virtual std::optional<std::string> Url() const = 0;
    virtual void SetCustomUserAgent(const std::string& userAgent) = 0;
    virtual Task<JsResult> EvaluateJavaScript(const std::string& script) = 0;
    // A backend where the user's action costs nothing reads values the same way.
    virtual Task<JsResult> ReadJavaScriptValue(const std::string& script) {
        return EvaluateJavaScript(script);
    }
    // The toolkit widget a rendering backend embeds; null in the simulation.
    virtual void* NativeWidget() { return nullptr; }
};

// The backend's factory of web views.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual std::unique_ptr<WebViewImpl> CreateWebView(
        WebView& owner, const std::shared_ptr<WebViewConfiguration>& configuration) = 0;
};

}  // namespace Platform
