#pragma once

#include <memory>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/View.h"
#include "platform/web/JsResult.h"
#include "platform/web/WebViewConfiguration.h"
#include "platform/web/WebViewImpl.h"

namespace Platform {

class WebView : public View {
public:
    WebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration);
    ~WebView() override;

    const std::shared_ptr<WebViewConfiguration>& Configuration() const { return configuration_; }

    // Runs the script in the current page; a failed evaluation throws.
    Task<JsResult> EvaluateJavaScript(const std::string& script);

    WebViewImpl& Impl() { return *impl_; }

private:
    std::shared_ptr<WebViewConfiguration> configuration_;
    std::unique_ptr<WebViewImpl> impl_;
};

}  // namespace Platform
