#pragma once

#include <memory>
#include <vector>

#include "platform/core/Task.h"
#include "platform/web/Cookie.h"

namespace Platform {

// Cookies and storage shared by the web views made from one configuration. Choosing which cookies
// apply to a URL is the application's business.
class WebsiteDataStore {
public:
    virtual ~WebsiteDataStore() = default;

    // The platform's default, persistent store.
    static std::shared_ptr<WebsiteDataStore> Default();

    virtual Task<std::vector<Cookie>> GetAllCookies() = 0;
};

}  // namespace Platform
