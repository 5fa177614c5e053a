#pragma once

#include <istream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Platform {

// JSON read from outside with a bound on its nesting. The parser itself does not recurse, but copying,
// comparing or printing the result does, once per level: deeper input would exhaust the stack there.
class BoundedJson {
public:
    static constexpr int kMaxDepth = 128;

    // Throws nlohmann::json::exception for text that is not JSON and std::length_error for JSON nested
    // deeper than kMaxDepth.
    static nlohmann::json Parse(std::string_view text);
    static nlohmann::json Parse(std::istream& in);

    // The parser's reason without the library's exception tag ("[json.exception.parse_error.101] ").
    static std::string Reason(const std::exception& error);
};

}  // namespace Platform
