#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/MainLoop.h"
#include "platform/web/WebViewImpl.h"

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitPolicyDecision WebKitPolicyDecision;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
typedef struct _WebKitNavigationAction WebKitNavigationAction;
typedef struct _GError GError;
typedef struct _GtkWidget GtkWidget;

namespace Platform::Desktop {

class GtkWebEngine;

// One WebKitWebView behind a WebView: the engine's signals become the owner's delegate calls, all on
// the main thread.
class GtkWebViewImpl final : public WebViewImpl {
public:
    // Takes ownership of view (a new, possibly floating, reference).
    GtkWebViewImpl(GtkWebEngine& engine, WebView& owner, WebKitWebView* view, bool relatedToOpener);
    ~GtkWebViewImpl() override;
    GtkWebViewImpl(const GtkWebViewImpl&) = delete;
    GtkWebViewImpl& operator=(const GtkWebViewImpl&) = delete;

    void LoadRequest(const UrlRequest& request) override;
    void LoadFileUrl(const std::string& fileUrl, const std::string& readAccessUrl) override;
    void LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseUrl) override;
    void StopLoading() override;
    void GoBack() override;
    bool CanGoBack() const override;
    void Reload() override;
    bool IsLoading() const override;
    std::optional<std::string> Url() const override;
    void SetCustomUserAgent(const std::string& userAgent) override;
    Task<JsResult> EvaluateJavaScript(const std::string& script) override;
    Task<JsResult> ReadJavaScriptValue(const std::string& script) override;
    void* NativeWidget() override;

    bool RelatedToOpener() const { return relatedToOpener_; }

    // Who ran the last script that has answered: the web process extension, or the engine's own call
    // (which starts a JavaScript engine in this process to read the result).
    enum class ScriptRoute { None, WebProcess, Engine };
    ScriptRoute LastScriptRoute() const { return *lastScriptRoute_; }

    // Signal handlers (called from the engine's C callbacks).
    bool DecidePolicy(WebKitPolicyDecision* decision, bool newWindow);
    void LoadChanged(int loadEvent);
    void LoadFailed(int loadEvent, const char* failingUri, const GError* error);
    void ShowScriptDialog(WebKitScriptDialog* dialog);
    GtkWidget* CreateForNewWindow(WebKitNavigationAction* action);
    // The view's web content process has ended; the reason is the engine's.
    void WebProcessTerminated(int reason);

private:
    GtkWebEngine& engine_;
    std::weak_ptr<void> alive_;
    WebView& owner_;
    WebKitWebView* view_;
    bool relatedToOpener_;
    // The engine reports "finished" after a failure too; the delegate hears of one or the other.
    bool failed_ = false;
    // The engine's load has no time-out: a timer stops a load that has not committed in time, and the
    // failure it causes is reported as timed out.
    std::shared_ptr<Timer> loadTimeout_;
    bool timedOut_ = false;
    // Until a page-started load commits, the engine still reports the old page's URL; the delegate
    // must see the URL being loaded. The last allowed navigation is that URL once the load starts.
    // Shared so an answer arriving after the view is gone writes nowhere.
    std::shared_ptr<std::string> allowedUrl_ = std::make_shared<std::string>();
    std::optional<std::string> provisionalUrl_;
    // Shared so an answer arriving after the view is gone writes nowhere.
    std::shared_ptr<ScriptRoute> lastScriptRoute_ = std::make_shared<ScriptRoute>(ScriptRoute::None);

    // A load starts (or is redirected): the navigation allowed last is the one being loaded.
    void TakeAllowedUrl();
    void StartLoadTimeout(double seconds);
    void CancelLoadTimeout();
};

}  // namespace Platform::Desktop
