#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Task.h"
#include "platform/foundation/UrlRequest.h"
#include "platform/ui/View.h"
#include "platform/web/JsResult.h"
#include "platform/web/NavigationDelegate.h"
#include "platform/web/UIDelegate.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewImpl.h"

namespace Platform {

// A web view. It keeps what both backends share (delegates, user agent, the record of loads) and hands
// the engine work to the backend's WebViewImpl. Main thread only.
class WebView : public View {
public:
    static constexpr int kFlexibleWidth = 2;
    static constexpr int kFlexibleHeight = 16;

    WebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
    ~WebView() override;

    const std::shared_ptr<WebViewConfiguration>& Configuration() const { return configuration_; }

    void LoadRequest(const UrlRequest& request);
    void LoadFileUrl(const std::string& fileUrl, const std::string& readAccessUrl);
    void LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl);
    void StopLoading();
    void GoBack();
    bool CanGoBack() const;
    void Reload();
    bool IsLoading() const;
    // The current page's URL, absent before the first navigation.
    std::optional<std::string> Url() const;

    // Runs the script in the current page as the user's own action (a page function it calls may open
    // a window); a failed evaluation throws.
    Task<JsResult> EvaluateJavaScript(const std::string& script);
    // Reads a value of the current page: the script runs without the user's action, so it must only
    // read (it calls no page function); a failed evaluation throws.
    Task<JsResult> ReadJavaScriptValue(const std::string& script);

    const std::optional<std::string>& CustomUserAgent() const { return customUserAgent_; }
    void SetCustomUserAgent(const std::string& userAgent);

    const std::shared_ptr<NavigationDelegate>& GetNavigationDelegate() const { return navigationDelegate_; }
    void SetNavigationDelegate(std::shared_ptr<NavigationDelegate> d) { navigationDelegate_ = std::move(d); }
    const std::shared_ptr<UIDelegate>& GetUIDelegate() const { return uiDelegate_; }
    void SetUIDelegate(std::shared_ptr<UIDelegate> d) { uiDelegate_ = std::move(d); }

    // The scroll view's deceleration rate (the platform's normal rate by default).
    static constexpr double kNormalDecelerationRate = 0.998;
    double ScrollDecelerationRate() const { return scrollDecelerationRate_; }
    void SetScrollDecelerationRate(double rate) { scrollDecelerationRate_ = rate; }

    // Every request handed to LoadRequest, in order (file and data loads appear with their URL).
    const std::vector<UrlRequest>& Loads() const { return loads_; }

    WebViewImpl& Impl() { return *impl_; }

    // Backends report here that the view's web content process has ended: the navigation delegate
    // decides what follows; without one the page is loaded again.
    void WebContentProcessEnded();

private:
    std::shared_ptr<WebViewConfiguration> configuration_;
    std::unique_ptr<WebViewImpl> impl_;
    std::shared_ptr<NavigationDelegate> navigationDelegate_;
    std::shared_ptr<UIDelegate> uiDelegate_;
    std::optional<std::string> customUserAgent_;
    std::vector<UrlRequest> loads_;
    double scrollDecelerationRate_ = kNormalDecelerationRate;
};

}  // namespace Platform
