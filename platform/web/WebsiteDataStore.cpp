#include "platform/web/WebsiteDataStore.h"

#include "platform/core/Backend.h"

namespace Platform {

std::shared_ptr<WebsiteDataStore> WebsiteDataStore::Default() {
    return Backend::GetShared<WebsiteDataStore>();
}

}  // namespace Platform
