#pragma once

#include "platform/ui/Label.h"

namespace Tessrin::IOS {

// The two integer settings every label of the application receives, in this order: no line limit,
// then the platform's default wrapping.
inline void ApplyLabelSettings(Platform::Label& label) {
    constexpr int kUnlimitedLines = 0;
    constexpr int kDefaultLineBreak = -1;
    label.SetLines(kUnlimitedLines);
    label.SetLineBreakMode(kDefaultLineBreak);
}

}  // namespace Tessrin::IOS
