#pragma once

#include <optional>
#include <string>

namespace Tessrin::IOS {

// One row of the configured pattern table; only the pattern is read. A row without one (not an object
// whose first member is a text) matches nothing and ends the search.
struct BarcodePatternEntry {
    std::optional<std::string> Pattern;
    std::string Name;
};

}  // namespace Tessrin::IOS
