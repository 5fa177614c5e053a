#include "platform/foundation/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/Backend.h"
#include "platform/core/Console.h"

namespace Platform {

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {
    Load();
}

UserDefaults& UserDefaults::Standard() {
    return Backend::Get<UserDefaults>();
}

void UserDefaults::Load() {
    std::ifstream in(filePath_);
    if (!in) {
        return;
    }
    const auto parsed = nlohmann::json::parse(in, nullptr, false);
    if (parsed.is_object()) {
        persistent_ = parsed;
    } else {
        Console::WriteLine("UserDefaults: ignoring unreadable preferences file " + filePath_);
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
    persistent_[key] = std::move(value);
}

void UserDefaults::RemoveObject(const std::string& key) {
    const std::lock_guard lock(mutex_);
    persistent_.erase(key);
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
    if (value->is_string()) {
        return value->get<std::string>();
    }
    // Numbers read as text, as the platform's string getter does.
    if (value->is_number()) {
        return value->dump();
    }
    return std::nullopt;
}

std::int64_t UserDefaults::IntegerForKey(const std::string& key) const {
    const auto value = ObjectForKey(key);
    if (value && value->is_number()) {
        return value->get<std::int64_t>();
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
    std::string text;
    {
        const std::lock_guard lock(mutex_);
        text = persistent_.dump(2);
    }
    const std::filesystem::path target(filePath_);
    std::filesystem::create_directories(target.parent_path());
    const std::string temp = filePath_ + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0) {
            ::close(fd);
            std::remove(temp.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced || std::rename(temp.c_str(), filePath_.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace Platform
