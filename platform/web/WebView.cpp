#include "platform/web/WebView.h"

#include "platform/core/Backend.h"

namespace Platform {

WebView::WebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
    : View(frame), configuration_(configuration ? std::move(configuration) : std::make_shared<WebViewConfiguration>()) {
    impl_ = Backend::Get<WebEngine>().CreateWebView(*this, configuration_);
}

WebView::~WebView() = default;

Task<JsResult> WebView::EvaluateJavaScript(const std::string& script) { return impl_->EvaluateJavaScript(script); }

}  // namespace Platform
