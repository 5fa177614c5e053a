#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/core/MainLoop.h"

namespace Platform {
class WebView;
}

namespace Tessrin::IOS::Views {

// What one web view does when its web content process ends. The first loss loads the page again;
// lost again before the page came back and stayed for a while, the view gives up, so a page that
// takes the process down every time does not load for ever. Main thread, on the main loop's clock.
class WebProcessRecovery {
public:
    // How long a finished page must stay before a loss counts as a new one.
    static constexpr Platform::Duration kSettled = std::chrono::seconds(30);

    // A load of the view finished.
    void PageFinished();
    // The view's process ended: the page is loaded again, or giveUp runs.
    void ProcessLost(Platform::WebView& webView, const std::function<void()>& giveUp);

private:
    bool Settled(Platform::Duration now) const;

    bool recovering_ = false;
    std::optional<Platform::Duration> finishedSinceLoss_;
};

}  // namespace Tessrin::IOS::Views
