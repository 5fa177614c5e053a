#include "web/WebProcessRecovery.h"

namespace Tessrin::IOS::Views {

void WebProcessRecovery::PageFinished() {
    finishedSinceLoss_ = Platform::MainLoop::Current().Now();
}

WebProcessRecovery::Step WebProcessRecovery::ProcessLost() {
    const auto now = Platform::MainLoop::Current().Now();
    const bool again = recovering_ && !Settled(now);
    recovering_ = true;
    finishedSinceLoss_.reset();
    return again ? Step::GiveUp : Step::Reload;
}

bool WebProcessRecovery::Settled(Platform::Duration now) const {
    return finishedSinceLoss_ && now - *finishedSinceLoss_ >= kSettled;
}

}  // namespace Tessrin::IOS::Views
