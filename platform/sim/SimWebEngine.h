#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/WebViewImpl.h"
#include "platform/web/WebsiteDataStore.h"

namespace Platform::Sim {

// Scripted web views: the test says what each script answers; loads are recorded and a load sets the
// current URL at once (no navigation callbacks yet).
class SimWebEngine final : public WebEngine {
public:
    struct Evaluation {
        const WebView* webView;
        std::string script;
    };

    std::unique_ptr<WebViewImpl> CreateWebView(WebView& owner,
                                               const std::shared_ptr<WebViewConfiguration>& configuration) override;

    // What a script answers in every page; absent text stands for null or undefined.
    void Answer(const std::string& script, std::optional<std::string> text) { answers_[script] = std::move(text); }
    // The script throws when evaluated.
    void Fail(const std::string& script) { failing_[script] = true; }

    const std::vector<Evaluation>& Evaluations() const { return evaluations_; }
    int CreatedWebViews() const { return created_; }
    int LiveWebViews() const { return live_; }

private:
    class SimWebViewImpl;
    std::map<std::string, std::optional<std::string>> answers_;
    std::map<std::string, bool> failing_;
    std::vector<Evaluation> evaluations_;
    int created_ = 0;
    int live_ = 0;
};

// Cookies a test puts in place.
class SimWebsiteDataStore final : public WebsiteDataStore {
public:
    Task<std::vector<Cookie>> GetAllCookies() override { return Task<std::vector<Cookie>>::FromResult(cookies_); }
    void SetCookies(std::vector<Cookie> cookies) { cookies_ = std::move(cookies); }

private:
    std::vector<Cookie> cookies_;
};

}  // namespace Platform::Sim
