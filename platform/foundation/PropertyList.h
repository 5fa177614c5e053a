#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace Platform {

// Reads a property list (XML or binary) into JSON: dictionaries, arrays, strings, numbers, booleans;
// dates and data become strings. Throws Error when the file is missing or not a property list.
class PropertyList {
public:
    static nlohmann::json ReadFile(const std::string& path);
    static nlohmann::json Parse(const std::string& bytes);
};

}  // namespace Platform
