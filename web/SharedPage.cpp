/*
 * Runs scripts in the main controller's shared web view and turns a missing view or a missing
 * result into a Platform::Error, so the awaiting flow needs no test of its own.
 */
#include "web/SharedPage.h"

#include "platform/core/Error.h"
#include "web/TessrinWkController.h"

namespace Tessrin::IOS::Views {

Platform::WebView& SharedPage::RequireWebView() {
    if (!TessrinWkController::SharedWebView) {
        throw Platform::Error("the shared web view does not exist");
    }
    return *TessrinWkController::SharedWebView;
}

Platform::Task<std::string> SharedPage::ReadText(const std::string& script) {
    co_return RequireText(co_await RequireWebView().ReadJavaScriptValue(script), script);
}

Platform::Task<std::string> SharedPage::CallForText(const std::string& script) {
    co_return RequireText(co_await RequireWebView().EvaluateJavaScript(script), script);
}

std::string SharedPage::RequireText(const Platform::JsResult& result, const std::string& script) {
    // Only an absent text fails; an empty string is a valid answer.
    if (!result.text) {
        throw Platform::Error("the page gave no value for " + script);
    }
    return *result.text;
}

}  // namespace Tessrin::IOS::Views
