#pragma once

#include <optional>
#include <string>

namespace Platform {

// The result of a script: its text form, absent for a JavaScript null or undefined.
struct JsResult {
    std::optional<std::string> text;
};

}  // namespace Platform
