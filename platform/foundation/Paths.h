#pragma once

#include <string>

namespace Platform {

// Where the application keeps its files. The preferences folder is never inside the local
// application-data folder, so emptying the latter cannot reach the user defaults.
class Paths {
public:
    Paths(std::string localApplicationData, std::string preferences, std::string resources);

    // The installed backend's paths.
    static const Paths& Current();

    const std::string& LocalApplicationData() const { return localApplicationData_; }
    const std::string& Preferences() const { return preferences_; }
    const std::string& Resources() const { return resources_; }

private:
    std::string localApplicationData_;
    std::string preferences_;
    std::string resources_;
};

}  // namespace Platform
