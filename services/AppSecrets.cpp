#include "services/AppSecrets.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>

namespace Tessrin::IOS {
namespace {

struct Overrides {
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

Overrides& TheOverrides() {
    static Overrides overrides;
    return overrides;
}

std::optional<std::string> FromFile(const std::string& name) {
    std::ifstream in(AppSecrets::SettingsFilePath());
    if (!in) {
        return std::nullopt;
    }
    const auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object()) {
        return std::nullopt;
    }
    const auto it = settings.find(name);
    if (it == settings.end() || !it->is_string()) {
        return std::nullopt;
    }
    return it->get<std::string>();
}

}  // namespace

std::string AppSecrets::EnvironmentName(const std::string& name) {
    std::string result = "TESSRIN_";
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        const bool wordStart = i > 0 && std::isupper(c) &&
                               (std::islower(static_cast<unsigned char>(name[i - 1])) ||
                                std::isdigit(static_cast<unsigned char>(name[i - 1])));
        const bool digitStart =
            i > 0 && std::isdigit(c) && !std::isdigit(static_cast<unsigned char>(name[i - 1]));
        if (wordStart || digitStart) {
            result += '_';
        }
        result += static_cast<char>(std::toupper(c));
    }
    return result;
}

std::string AppSecrets::SettingsFilePath() {
    if (const char* path = std::getenv("TESSRIN_SETTINGS"); path != nullptr && *path != '\0') {
        return path;
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
        return std::string(config) + "/tessrin/settings.json";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.config/tessrin/settings.json";
}

std::optional<std::string> AppSecrets::Find(const std::string& name) {
    {
        auto& overrides = TheOverrides();
        const std::lock_guard lock(overrides.mutex);
        if (const auto it = overrides.values.find(name); it != overrides.values.end()) {
            return it->second;
        }
    }
    if (const char* value = std::getenv(EnvironmentName(name).c_str()); value != nullptr) {
        return std::string(value);
    }
    return FromFile(name);
}

std::string AppSecrets::Get(const std::string& name) {
    return Find(name).value_or("");
}

void AppSecrets::Override(const std::string& name, std::string value) {
    auto& overrides = TheOverrides();
    const std::lock_guard lock(overrides.mutex);
    overrides.values[name] = std::move(value);
}

}  // namespace Tessrin::IOS
