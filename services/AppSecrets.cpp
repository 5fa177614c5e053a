#include "services/AppSecrets.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/Console.h"

namespace Tessrin::IOS {
namespace {

struct Overrides {
    std::mutex mutex;
    std::map<std::string, std::string> values;
    // Each problem with the settings file is reported once, not on every read.
    std::set<std::string> reported;
};

Overrides& TheOverrides() {
    static Overrides overrides;
    return overrides;
}

void ReportOnce(const std::string& message) {
    auto& overrides = TheOverrides();
    {
        const std::lock_guard lock(overrides.mutex);
        if (!overrides.reported.insert(message).second) {
            return;
        }
    }
    Platform::Console::WriteLine(message);
}

// The file holds secrets: other users must not be able to read it.
void CheckMode(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        ReportOnce("Warning: the settings file " + path +
                   " holds secrets but other users can read it (mode " + mode + "). Fix it with: chmod 600 " +
                   path);
    }
}

std::optional<nlohmann::json> ReadSettingsFile() {
    const std::string path = AppSecrets::SettingsFilePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        // The default file may be absent; a file the user named should be there.
        if (const char* named = std::getenv("TESSRIN_SETTINGS"); named != nullptr && *named != '\0') {
            ReportOnce("The settings file " + path +
                       " named by TESSRIN_SETTINGS does not exist; no secrets are read from a file");
        }
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!std::filesystem::is_regular_file(path, error) || !in) {
        ReportOnce("The settings file " + path + " cannot be read; its secrets are not used");
        return std::nullopt;
    }
    CheckMode(path);
    auto settings = nlohmann::json::parse(in, nullptr, false);
    if (!settings.is_object()) {
        ReportOnce("The settings file " + path +
                   " is not a JSON object of names and texts; its secrets are not used");
        return std::nullopt;
    }
    return settings;
}

std::optional<std::string> FromFile(const std::string& name) {
    const auto settings = ReadSettingsFile();
    if (!settings) {
        return std::nullopt;
    }
    const auto it = settings->find(name);
    if (it == settings->end() || !it->is_string()) {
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

void AppSecrets::CheckSettingsFile() {
    ReadSettingsFile();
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
