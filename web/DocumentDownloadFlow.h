#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/Color.h"
#include "platform/web/WebView.h"
#include "web/DownloadProgressReceiver.h"

namespace Tessrin::IOS {

// The download flow the web container and the secondary browser share: progress HUD, the cookie
// header from the shared session for this URL only, the transfer, then the document or the failure
// alert.
class DocumentDownloadFlow {
public:
    DocumentDownloadFlow() = delete;

    // The two fixed colours of the HUD (also the secondary browser's title colours).
    static Platform::Color ColorA() { return Platform::Color::White(); }
    static Platform::Color ColorB() { return Platform::Color::FromRgb(0, 122, 255); }

    // Colours and the two fixed settings, then the start status at 0.
    static void ShowStartHud();
    // A receiver whose two handlers show each report on the HUD.
    static std::shared_ptr<DownloadProgressReceiver> MakeHudReceiver();

    // Downloads url into folder/fileName with the cookies of mainWebView's store that belong to url
    // (handed to keepCookieText first; a redirect's later hops get those of their own URL), then calls
    // showDocument when this transfer stored the document, or shows the failure alert when it did not
    // (a refused name, an error status, a stall), whatever files the folder holds. A stop requested on
    // the token cancels the transfer and the flow ends without a word. Failures are reported to
    // analytics and end the flow. The HUD goes however the flow ends; only a stored document gets the
    // done status.
    static Platform::Task<void> RunAsync(std::string url, std::string fileName, std::string folder,
                                         std::shared_ptr<Platform::WebView> mainWebView,
                                         std::function<void(const std::string&)> keepCookieText,
                                         std::function<void()> showDocument, std::stop_token stop = {});

    static void ShowFailureAlert();
};

}  // namespace Tessrin::IOS
