#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/web/WebViewImpl.h"

namespace Platform::Sim {

// Scripted web views: the test says what each script answers.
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

}  // namespace Platform::Sim
