#pragma once

#include <functional>
#include <string>

#include "platform/ui/ViewController.h"

namespace Tessrin::IOS {

// A page's script alert and confirm panels as native alerts, the same for every web view of the app.
class ScriptPanels {
public:
    // The page goes on as soon as the alert is on screen, not when it is tapped.
    static void PresentAlert(Platform::ViewController& presenter, const std::string& message,
                             std::function<void()> completion);
    // The first button answers true, the second false.
    static void PresentConfirm(Platform::ViewController& presenter, const std::string& message,
                               std::function<void(bool)> completion);
};

}  // namespace Tessrin::IOS
