#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/UserDefaultsDisk.h"

namespace Platform {

// Key-value preferences: a registration domain in memory under a persistent domain kept in one JSON
// file. Safe to use from any thread.
class UserDefaults {
public:
    explicit UserDefaults(std::string filePath,
                          std::shared_ptr<UserDefaultsDisk> disk = std::make_shared<UserDefaultsDisk>());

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
    // file, and a save that returned true survives a power failure. Only the values changed since the
    // last save are serialised again, and a save with nothing changed writes nothing: the launch saves
    // several times, and the store may be large.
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
    void MarkChanged(const std::string& key);
    void SerialiseChangedEntries();
    std::string JoinEntries() const;
    bool WriteFileDurably(const std::string& path, const std::string& text) const;

    std::string filePath_;
    std::shared_ptr<UserDefaultsDisk> disk_;
    mutable std::mutex mutex_;
    // One writer of the file at a time: writers share the temporary file's name.
    std::mutex fileMutex_;
    // Set when an unreadable file could not be moved aside: it is never written over.
    bool keepFile_ = false;

    // Guarded by mutex_: the values, and what changed since the last save took its snapshot.
    nlohmann::json persistent_ = nlohmann::json::object();
    nlohmann::json registration_ = nlohmann::json::object();
    std::uint64_t generation_ = 0;
    std::set<std::string> changedKeys_;

    // Guarded by fileMutex_ (and read under mutex_ too): whether the file holds the values of
    // savedGeneration_ (read at load or last written), and each persistent entry as last serialised,
    // "key": value, built on the first save that writes.
    bool fileCurrent_ = false;
    std::uint64_t savedGeneration_ = 0;
    bool entriesBuilt_ = false;
    std::map<std::string, std::string> entries_;
};

}  // namespace Platform
