#include "platform/sim/SimWebEngine.h"

#include "platform/core/Error.h"
#include "platform/core/MainLoop.h"

namespace Platform::Sim {

class SimWebEngine::SimWebViewImpl final : public WebViewImpl {
public:
    SimWebViewImpl(SimWebEngine& engine, WebView& owner) : engine_(engine), owner_(owner) { ++engine_.live_; }
    ~SimWebViewImpl() override { --engine_.live_; }

    void LoadRequest(const UrlRequest& request) override { Navigate(request.url); }
    void LoadFileUrl(const std::string& fileUrl, const std::string&) override { Navigate(fileUrl); }
    void LoadData(const std::string&, const std::string&, const std::string&, const std::string& baseUrl) override {
        Navigate(baseUrl);
    }
    void StopLoading() override {}
    void GoBack() override {
        if (history_.size() > 1) {
            history_.pop_back();
        }
    }
    bool CanGoBack() const override { return history_.size() > 1; }
    void Reload() override {}
    bool IsLoading() const override { return false; }
    std::optional<std::string> Url() const override {
        return history_.empty() ? std::nullopt : std::optional<std::string>(history_.back());
    }
    void SetCustomUserAgent(const std::string&) override {}

    Task<JsResult> EvaluateJavaScript(const std::string& script) override {
        engine_.evaluations_.push_back({&owner_, script});
        TaskCompletionSource<JsResult> source;
        const bool fails = engine_.failing_.count(script) != 0;
        const auto it = engine_.answers_.find(script);
        const JsResult result{it != engine_.answers_.end() ? it->second : std::nullopt};
        // The page answers on a later turn of the loop, as a real engine does.
        MainLoop::Current().Post([source, fails, result, script]() mutable {
            if (fails) {
                source.TrySetException(std::make_exception_ptr(Error("script failed: " + script, "JavaScriptError")));
            } else {
                source.TrySetResult(result);
            }
        });
        return source.GetTask();
    }

private:
    void Navigate(const std::string& url) { history_.push_back(url); }

    SimWebEngine& engine_;
    WebView& owner_;
    std::vector<std::string> history_;
};

std::unique_ptr<WebViewImpl> SimWebEngine::CreateWebView(WebView& owner,
                                                         const std::shared_ptr<WebViewConfiguration>&) {
    ++created_;
    return std::make_unique<SimWebViewImpl>(*this, owner);
}

}  // namespace Platform::Sim
