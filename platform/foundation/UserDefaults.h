#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Platform {

// Key-value preferences: a registration domain in memory under a persistent domain kept in one JSON
// file. Safe to use from any thread.
class UserDefaults {
public:
    explicit UserDefaults(std::string filePath);

    // The installed backend's standard user defaults.
    static UserDefaults& Standard();

    void SetString(const std::string& key, const std::string& value);
    void SetInteger(const std::string& key, std::int64_t value);
    void SetValue(const std::string& key, nlohmann::json value);
    void RemoveObject(const std::string& key);

    // Persistent value first, then the registered default.
    std::optional<nlohmann::json> ObjectForKey(const std::string& key) const;
    std::optional<std::string> StringForKey(const std::string& key) const;
    std::int64_t IntegerForKey(const std::string& key) const;

    // Merges into the registration domain; never written to the file.
    void RegisterDefaults(const nlohmann::json& defaults);
    bool HasPersistentValue(const std::string& key) const;
    std::optional<nlohmann::json> RegisteredValue(const std::string& key) const;

    // Writes the persistent domain to a temporary file, flushes it to disk and renames it over the old
    // file, so an interruption leaves the old or the new values, never a torn file.
    bool Synchronize();

    const std::string& FilePath() const { return filePath_; }

private:
    void Load();

    std::string filePath_;
    mutable std::mutex mutex_;
    // One writer of the file at a time: writers share the temporary file's name.
    std::mutex fileMutex_;
    nlohmann::json persistent_ = nlohmann::json::object();
    nlohmann::json registration_ = nlohmann::json::object();
};

}  // namespace Platform
