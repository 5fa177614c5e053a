#include "platform/web/WebView.h"

#include "platform/core/Backend.h"

namespace Platform {

WebView::WebView(Rect frame, std::shared_ptr<WebViewConfiguration> configuration)
    : View(frame),
      configuration_(configuration ? std::move(configuration) : std::make_shared<WebViewConfiguration>()) {
    impl_ = Backend::Get<WebEngine>().CreateWebView(*this, configuration_);
}

WebView::~WebView() = default;

void WebView::LoadRequest(const UrlRequest& request) {
    loads_.push_back(request);
    impl_->LoadRequest(request);
}

void WebView::LoadFileUrl(const std::string& fileUrl, const std::string& readAccessUrl) {
    loads_.push_back(UrlRequest{.url = fileUrl});
    impl_->LoadFileUrl(fileUrl, readAccessUrl);
}

void WebView::LoadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseUrl) {
    loads_.push_back(UrlRequest{.url = baseUrl});
    impl_->LoadData(data, mimeType, encoding, baseUrl);
}

void WebView::StopLoading() {
    impl_->StopLoading();
}
void WebView::GoBack() {
    impl_->GoBack();
}
bool WebView::CanGoBack() const {
    return impl_->CanGoBack();
}
void WebView::Reload() {
    impl_->Reload();
}
bool WebView::IsLoading() const {
    return impl_->IsLoading();
}
std::optional<std::string> WebView::Url() const {
    return impl_->Url();
}

Task<JsResult> WebView::EvaluateJavaScript(const std::string& script) {
    return impl_->EvaluateJavaScript(script);
}

Task<JsResult> WebView::ReadJavaScriptValue(const std::string& script) {
    return impl_->ReadJavaScriptValue(script);
}

void WebView::WebContentProcessEnded() {
    if (const auto delegate = navigationDelegate_) {
        delegate->WebContentProcessDidTerminate(*this);
    } else {
        Reload();
    }
}

void WebView::SetCustomUserAgent(const std::string& userAgent) {
    customUserAgent_ = userAgent;
    impl_->SetCustomUserAgent(userAgent);
}

}  // namespace Platform
