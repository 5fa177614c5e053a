#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Tessrin::IOS {

// GS1 element strings (application identifier and data) run on without a separator after an element
// of predefined length, so a keyed element may follow a fixed-length one directly. This cuts them
// apart by the GS1 table of predefined lengths.
class Gs1ElementStrings {
public:
    // The elements of one group-separated piece of GS1 data. A piece that does not read as element
    // strings comes back whole.
    static std::vector<std::string> Split(std::string_view piece);
};

}  // namespace Tessrin::IOS
