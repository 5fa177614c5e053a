#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "platform/core/Backend.h"
#include "platform/core/Console.h"
#include "platform/foundation/BoundedJson.h"

namespace Platform {

UserDefaults::UserDefaults(std::string filePath, std::shared_ptr<UserDefaultsDisk> disk)
    : filePath_(std::move(filePath)), disk_(std::move(disk)) {
    Load();
}

UserDefaults& UserDefaults::Standard() {
    return Backend::Get<UserDefaults>();
}

void UserDefaults::Load() {
    RemoveStaleTemporaryFiles();
    std::ifstream in(filePath_, std::ios::binary);
    if (!in) {
        return;
    }
    if (auto parsed = ReadObject(in)) {
        persistent_ = std::move(*parsed);
        fileCurrent_ = true;
        return;
    }
    in.close();
    KeepUnreadableFileAside();
}

std::optional<nlohmann::json> UserDefaults::ReadObject(std::istream& in) {
    try {
        auto parsed = BoundedJson::Parse(in);
        if (parsed.is_object()) {
            return parsed;
        }
    } catch (const std::exception&) {
        // Not JSON, not UTF-8, or too deep: unreadable.
    }
    return std::nullopt;
}

// The user's values stay on disk under another name; the next save starts a fresh file.
void UserDefaults::KeepUnreadableFileAside() {
    const std::string aside = AsideName(filePath_);
    if (std::rename(filePath_.c_str(), aside.c_str()) == 0) {
        Console::WriteLine("UserDefaults: the preferences file " + filePath_ +
                           " could not be read; kept it as " + aside + " and started with no values");
        return;
    }
    keepFile_ = true;
    Console::WriteLine("UserDefaults: the preferences file " + filePath_ +
                       " could not be read nor moved aside; it will not be overwritten");
}

std::string UserDefaults::AsideName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string aside = path + ".unreadable-" + stamp;
    for (int n = 2; std::filesystem::exists(aside); ++n) {
        aside = path + ".unreadable-" + stamp + "-" + std::to_string(n);
    }
    return aside;
}

// Saves write "<file>.tmp<pid>"; one left by a process that no longer runs came from a save cut short.
void UserDefaults::RemoveStaleTemporaryFiles() const {
    const std::filesystem::path target(filePath_);
    const std::string prefix = target.filename().string() + ".tmp";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) {
            continue;
        }
        const std::string pidText = name.substr(prefix.size());
        pid_t pid = 0;
        const auto [end, status] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
        if (status != std::errc() || end != pidText.data() + pidText.size()) {
            continue;
        }
        if (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)) {
            std::filesystem::remove(entry.path(), error);
        }
    }
}

void UserDefaults::SetString(const std::string& key, const std::string& value) {
    SetValue(key, value);
}

void UserDefaults::SetInteger(const std::string& key, std::int64_t value) {
    SetValue(key, value);
}

void UserDefaults::SetValue(const std::string& key, nlohmann::json value) {
    const std::lock_guard lock(mutex_);
    const auto it = persistent_.find(key);
    // The launch stores mostly the values already there; those leave nothing to save.
    if (it != persistent_.end() && it->type() == value.type() && *it == value) {
        return;
    }
    persistent_[key] = std::move(value);
    MarkChanged(key);
}

void UserDefaults::RemoveObject(const std::string& key) {
    const std::lock_guard lock(mutex_);
    if (persistent_.erase(key) > 0) {
        MarkChanged(key);
    }
}

void UserDefaults::MarkChanged(const std::string& key) {
    ++generation_;
    changedKeys_.insert(key);
}

std::optional<nlohmann::json> UserDefaults::ObjectForKey(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    if (const auto it = persistent_.find(key); it != persistent_.end() && !it->is_null()) {
        return *it;
    }
    if (const auto it = registration_.find(key); it != registration_.end() && !it->is_null()) {
        return *it;
    }
    return std::nullopt;
}

std::optional<std::string> UserDefaults::StringForKey(const std::string& key) const {
    const auto value = ObjectForKey(key);
    if (!value) {
        return std::nullopt;
    }
    // Another kind reads as absent: a number stored under a page key is no address.
    if (value->is_string()) {
        return value->get<std::string>();
    }
    return std::nullopt;
}

std::int64_t UserDefaults::IntegerForKey(const std::string& key) const {
    const auto value = ObjectForKey(key);
    if (value && value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        return number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(number)
                   : 0;
    }
    if (value && value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    if (value && value->is_number_float()) {
        // Outside the 64-bit range (or not finite) reads as absent rather than as undefined behaviour.
        const double number = value->get<double>();
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        return std::isfinite(number) && number >= -kLimit && number < kLimit
                   ? static_cast<std::int64_t>(number)
                   : 0;
    }
    if (value && value->is_string()) {
        try {
            return std::stoll(value->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

void UserDefaults::RegisterDefaults(const nlohmann::json& defaults) {
    const std::lock_guard lock(mutex_);
    for (const auto& [key, value] : defaults.items()) {
        registration_[key] = value;
    }
}

bool UserDefaults::HasPersistentValue(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    return persistent_.contains(key);
}

std::optional<nlohmann::json> UserDefaults::RegisteredValue(const std::string& key) const {
    const std::lock_guard lock(mutex_);
    if (const auto it = registration_.find(key); it != registration_.end()) {
        return *it;
    }
    return std::nullopt;
}

bool UserDefaults::Synchronize() {
    // Held from the snapshot to the rename, so the last snapshot taken is the last one written.
    const std::lock_guard fileLock(fileMutex_);
    if (keepFile_) {
        return false;
    }
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        if (fileCurrent_ && generation_ == savedGeneration_) {
            return true;
        }
        generation = generation_;
        SerialiseChangedEntries();
    }
    const std::string text = JoinEntries();
    const std::filesystem::path target(filePath_);
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    const std::string temp = filePath_ + ".tmp" + std::to_string(::getpid());
    // Written and flushed, renamed over the old file, then the folder flushed so the rename itself
    // survives a power failure: a save that returned true stays.
    if (!WriteFileDurably(temp, text) || !disk_->Rename(temp, filePath_)) {
        std::remove(temp.c_str());
        return false;
    }
    if (!disk_->FlushFolder(target.parent_path().string())) {
        return false;
    }
    fileCurrent_ = true;
    savedGeneration_ = generation;
    return true;
}

// Called with both locks held. The first save serialises every entry; later ones only the changed.
void UserDefaults::SerialiseChangedEntries() {
    const auto entry = [](const std::string& key, const nlohmann::json& value) {
        return nlohmann::json(key).dump() + ": " + value.dump();
    };
    if (!entriesBuilt_) {
        std::map<std::string, std::string> all;
        for (const auto& [key, value] : persistent_.items()) {
            all.emplace(key, entry(key, value));
        }
        entries_ = std::move(all);
        entriesBuilt_ = true;
        changedKeys_.clear();
        return;
    }
    // Serialised first and applied after, so a value that cannot be written (a text that is not
    // UTF-8) leaves the entries and the list of changes as they were.
    std::map<std::string, std::optional<std::string>> updates;
    for (const auto& key : changedKeys_) {
        const auto it = persistent_.find(key);
        updates[key] = it == persistent_.end() ? std::nullopt : std::optional(entry(key, *it));
    }
    for (auto& [key, text] : updates) {
        if (text) {
            entries_[key] = std::move(*text);
        } else {
            entries_.erase(key);
        }
    }
    changedKeys_.clear();
}

// One entry a line, in key order: the same JSON object as the values.
std::string UserDefaults::JoinEntries() const {
    std::size_t size = 4;
    for (const auto& [key, text] : entries_) {
        size += text.size() + 4;
    }
    std::string joined;
    joined.reserve(size);
    joined += '{';
    for (const auto& [key, text] : entries_) {
        joined += joined.size() == 1 ? "\n  " : ",\n  ";
        joined += text;
    }
    joined += entries_.empty() ? "}\n" : "\n}\n";
    return joined;
}

bool UserDefaults::WriteFileDurably(const std::string& path, const std::string& text) const {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool flushed = disk_->FlushFile(fd, path);
    return ::close(fd) == 0 && flushed;
}

}  // namespace Platform
