#pragma once

#include <string>

namespace Platform {

struct Font {
    std::string name;
    double size = 17;
    bool operator==(const Font&) const = default;
};

}  // namespace Platform
