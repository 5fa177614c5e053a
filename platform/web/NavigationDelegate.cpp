#include "platform/web/NavigationDelegate.h"

#include "platform/web/WebView.h"

namespace Platform {

void NavigationDelegate::WebContentProcessDidTerminate(WebView& webView) {
    webView.Reload();
}

}  // namespace Platform
