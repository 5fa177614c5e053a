#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Task.h"

namespace Tessrin::IOS {

class AlertHelper {
public:
    // Shows a native alert; completes with the index of the tapped button (the first title is 0).
    // Never completes when no button is tapped. The dismissing button, if given, is the one Escape or
    // a window's close presses; without it the alert stays until a button is tapped.
    Platform::Task<std::int64_t> ShowAlert(const std::string& title, const std::string& message,
                                           const std::vector<std::string>& buttonTitles,
                                           std::optional<std::int64_t> dismissingButton = std::nullopt);
};

}  // namespace Tessrin::IOS
