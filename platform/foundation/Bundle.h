#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace Platform {

// The application's resources folder and its information property list.
class Bundle {
public:
    explicit Bundle(std::string resourcesFolder);

    static Bundle& Main();

    const std::string& ResourcePath() const { return folder_; }
    // The information dictionary, read once from Info.plist; an empty object when there is none.
    const nlohmann::json& InfoDictionary() const { return info_; }
    std::optional<nlohmann::json> ObjectForInfoDictionaryKey(const std::string& key) const;
    // The path of name.type in the resources folder (or name alone when type is empty), if it exists.
    std::optional<std::string> PathForResource(const std::string& name, const std::string& type) const;

private:
    std::string folder_;
    nlohmann::json info_;
};

}  // namespace Platform
