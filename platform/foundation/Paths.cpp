/*
 * Fixes the folder paths at construction and creates all but the resources folder, which is only
 * recorded.
 */
#include "platform/foundation/Paths.h"

#include <filesystem>

#include "platform/core/Backend.h"

namespace Platform {

// documents_ is built from the member because the parameter has been moved from by then, so
// localApplicationData_ must stay declared before documents_.
Paths::Paths(std::string localApplicationData, std::string preferences, std::string resources)
    : localApplicationData_(std::move(localApplicationData)),
      documents_((std::filesystem::path(localApplicationData_) / "documents").string()),
      preferences_(std::move(preferences)),
      resources_(std::move(resources)) {
    std::filesystem::create_directories(localApplicationData_);
    std::filesystem::create_directories(documents_);
    std::filesystem::create_directories(preferences_);
}

const Paths& Paths::Current() {
    return Backend::Get<Paths>();
}

}  // namespace Platform
