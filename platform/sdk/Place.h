#pragma once

#include <optional>
#include <string>

namespace Platform {

// A place the proximity service watches. The service may leave its name out.
struct Place {
    std::optional<std::string> Name;
};

}  // namespace Platform
