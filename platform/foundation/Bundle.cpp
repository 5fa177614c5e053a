/*
 * Answers dictionary lookups from JSON held in memory since construction, while resource lookups
 * check the disk at each call. In both, a missing item gives an empty optional.
 */
#include "platform/foundation/Bundle.h"

#include <filesystem>

#include "platform/core/Backend.h"
#include "platform/foundation/PropertyList.h"

namespace Platform {

Bundle::Bundle(std::string resourcesFolder) : folder_(std::move(resourcesFolder)) {
    const auto infoPath = std::filesystem::path(folder_) / "Info.plist";
    info_ = std::filesystem::exists(infoPath) ? PropertyList::ReadFile(infoPath.string())
                                              : nlohmann::json::object();
}

Bundle& Bundle::Main() {
    return Backend::Get<Bundle>();
}

std::optional<nlohmann::json> Bundle::ObjectForInfoDictionaryKey(const std::string& key) const {
    // find() on JSON that is not an object gives end(), so a list whose root is an array finds
    // nothing here.
    if (const auto it = info_.find(key); it != info_.end()) {
        return *it;
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::PathForResource(const std::string& name, const std::string& type) const {
    // Two dots in a row refuse the name wherever they stand, so "a..b" is turned down like "../a".
    if (name.empty() || name.find("..") != std::string::npos) {
        return std::nullopt;
    }
    const auto path = std::filesystem::path(folder_) / (type.empty() ? name : name + "." + type);
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    return path.string();
}

}  // namespace Platform
