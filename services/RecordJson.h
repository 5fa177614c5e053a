#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Tessrin::IOS::RecordJson {

// An absent text is written as null and read back as absent, as is a member that is missing or null.
inline nlohmann::json Text(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

inline std::optional<std::string> ReadText(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

inline bool ReadFlag(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && !it->is_null() && it->get<bool>();
}

// A reference member holds any JSON value; null stands for nothing.
inline nlohmann::json ReadReference(const nlohmann::json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nlohmann::json(nullptr) : *it;
}

}  // namespace Tessrin::IOS::RecordJson
