#pragma once

#include <string>

namespace Platform {

// Where the application keeps its files. Downloaded documents have a folder of their own inside the
// local application-data folder, and the preferences folder is never inside either, so the download
// clean-up cannot reach the logs, the analytics file or the user defaults.
class Paths {
public:
    // Documents go to a "documents" folder in the local application-data folder.
    Paths(std::string localApplicationData, std::string preferences, std::string resources);

    // The installed backend's paths.
    static const Paths& Current();

    const std::string& LocalApplicationData() const { return localApplicationData_; }
    const std::string& Documents() const { return documents_; }
    const std::string& Preferences() const { return preferences_; }
    const std::string& Resources() const { return resources_; }

private:
    std::string localApplicationData_;
    std::string documents_;
    std::string preferences_;
    std::string resources_;
};

}  // namespace Platform
