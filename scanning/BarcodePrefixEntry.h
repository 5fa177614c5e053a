#pragma once

#include <optional>
#include <string>

namespace Tessrin::IOS {

// One row of the configured prefix table; only the prefix key is read. A row without one matches
// nothing.
struct BarcodePrefixEntry {
    std::optional<std::string> Prefix;
    std::string Name;
};

}  // namespace Tessrin::IOS
