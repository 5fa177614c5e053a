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
    const Platform::JsResult result = co_await RequireWebView().EvaluateJavaScript(script);
    if (!result.text) {
        throw Platform::Error("the page gave no value for " + script);
    }
    co_return *result.text;
}

}  // namespace Tessrin::IOS::Views
