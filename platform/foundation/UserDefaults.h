#pragma once

#include <cstdint>
#include <istream>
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

    // Persistent value first, then the registered default. A value of another kind reads as absent;
    // IntegerForKey also reads a numeric text, and gives 0 outside the 64-bit range.
    std::optional<nlohmann::json> ObjectForKey(const std::string& key) const;
    std::optional<std::string> StringForKey(const std::string& key) const;
    std::int64_t IntegerForKey(const std::string& key) const;

    // Merges into the registration domain; never written to the file.
    void RegisterDefaults(const nlohmann::json& defaults);
    bool HasPersistentValue(const std::string& key) const;
    std::optional<nlohmann::json> RegisteredValue(const std::string& key) const;

    // Writes the persistent domain to a temporary file, flushes it to disk, renames it over the old
    // file and flushes the folder, so an interruption leaves the old or the new values, never a torn
    // file, and a save that returned true survives a power failure.
    bool Synchronize();

    const std::string& FilePath() const { return filePath_; }

private:
    // An unreadable file (not JSON, not an object, not UTF-8, too deep) is renamed aside with a time
    // stamp and reported on the console; temporary files of cut-short saves are removed.
    void Load();
    static std::optional<nlohmann::json> ReadObject(std::istream& in);
    void KeepUnreadableFileAside();
    static std::string AsideName(const std::string& path);
    void RemoveStaleTemporaryFiles() const;
    static bool WriteFileDurably(const std::string& path, const std::string& text);
    static bool SyncFolder(const std::string& folder);

    std::string filePath_;
    mutable std::mutex mutex_;
    // One writer of the file at a time: writers share the temporary file's name.
    std::mutex fileMutex_;
    // Set when an unreadable file could not be moved aside: it is never written over.
    bool keepFile_ = false;
    // The values the file holds as far as this store knows (read at load or last written), as they
    // would be written: a save of the same values has nothing to write.
    std::optional<std::string> onDisk_;
    nlohmann::json persistent_ = nlohmann::json::object();
    nlohmann::json registration_ = nlohmann::json::object();
};

}  // namespace Platform
