#pragma once

#include <string>

#include "platform/core/Task.h"
#include "platform/web/WebView.h"

namespace Tessrin::IOS::Views {

// The page in the shared main web view, as the controller's flows reach it.
class SharedPage {
public:
    // The shared web view; a flow that runs without one fails.
    static Platform::WebView& RequireWebView();
    // Reads a value of the page: a missing result is a failure of the flow that asked.
    static Platform::Task<std::string> ReadText(const std::string& script);
    // Calls a page function, as the user's own action, for the text it gives back; a missing result is
    // a failure of the flow that asked.
    static Platform::Task<std::string> CallForText(const std::string& script);

private:
    static std::string RequireText(const Platform::JsResult& result, const std::string& script);
};

}  // namespace Tessrin::IOS::Views
