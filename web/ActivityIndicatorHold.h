#pragma once

#include <memory>

#include "web/ActivityIndicator.h"

namespace Tessrin::IOS::Controls {

// One flow's request on the shared loading overlay. It is counted at most once, and released only while
// the overlay it was counted on is still up: a forced hide by any flow has released it already, and a
// release then must not take away another flow's request. The flow releases it when it ends, however it
// ends, so a flow that is gone does not leave the window dimmed. Main thread only.
class ActivityIndicatorHold {
public:
    ActivityIndicatorHold() = default;
    ActivityIndicatorHold(const ActivityIndicatorHold&) = delete;
    ActivityIndicatorHold& operator=(const ActivityIndicatorHold&) = delete;

    // Shows the overlay, unless this hold is counted on it already.
    void Take();
    // Gives this hold's request back, if it is still counted.
    void Release();
    bool Held() const;

private:
    std::weak_ptr<ActivityIndicator> countedOn_;
};

}  // namespace Tessrin::IOS::Controls
