#pragma once

#include "platform/web/WebsiteDataStore.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace Platform::Desktop {

// The engine's persistent store, read through its cookie manager.
class GtkWebsiteDataStore final : public WebsiteDataStore {
public:
    explicit GtkWebsiteDataStore(WebKitWebContext* context) : context_(context) {}

    // Main thread only; completes on the main loop.
    Task<std::vector<Cookie>> GetAllCookies() override;

private:
    WebKitWebContext* context_;
};

}  // namespace Platform::Desktop
