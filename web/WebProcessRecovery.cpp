#include "web/WebProcessRecovery.h"

#include "platform/web/WebView.h"

namespace Tessrin::IOS::Views {

void WebProcessRecovery::PageFinished() {
    finishedSinceLoss_ = Platform::MainLoop::Current().Now();
}

void WebProcessRecovery::ProcessLost(Platform::WebView& webView, const std::function<void()>& giveUp) {
    const auto now = Platform::MainLoop::Current().Now();
    const bool again = recovering_ && !Settled(now);
    recovering_ = true;
    finishedSinceLoss_.reset();
    if (again) {
        giveUp();
    } else {
        webView.Reload();
    }
}

bool WebProcessRecovery::Settled(Platform::Duration now) const {
    return finishedSinceLoss_ && now - *finishedSinceLoss_ >= kSettled;
}

}  // namespace Tessrin::IOS::Views
