#pragma once

#include <string>

namespace Tessrin::IOS {

// One row of the configured pattern table; only the pattern is read.
struct BarcodePatternEntry {
    std::string Pattern;
    std::string Name;
};

}  // namespace Tessrin::IOS
