#pragma once

#include <memory>

#include "platform/web/WebsiteDataStore.h"

namespace Platform {

// A web-content process pool; web views with the same pool may share processes.
class ProcessPool {};

class WebPreferences {
public:
    bool JavaScriptEnabled() const { return javaScriptEnabled_; }
    void SetJavaScriptEnabled(bool enabled) { javaScriptEnabled_ = enabled; }

private:
    bool javaScriptEnabled_ = true;
};

// Settings a web view is made with. Web views made from one configuration (or one data store) share
// its session state: cookies and storage.
class WebViewConfiguration {
public:
    const std::shared_ptr<ProcessPool>& GetProcessPool() const { return processPool_; }
    void SetProcessPool(std::shared_ptr<ProcessPool> pool) { processPool_ = std::move(pool); }
    const std::shared_ptr<WebPreferences>& Preferences() const { return preferences_; }
    void SetPreferences(std::shared_ptr<WebPreferences> preferences) {
        preferences_ = std::move(preferences);
    }
    // Null means the default store.
    const std::shared_ptr<WebsiteDataStore>& DataStore() const { return dataStore_; }
    void SetDataStore(std::shared_ptr<WebsiteDataStore> store) { dataStore_ = std::move(store); }

    bool JavaScriptEnabled() const { return !preferences_ || preferences_->JavaScriptEnabled(); }

private:
    std::shared_ptr<ProcessPool> processPool_ = std::make_shared<ProcessPool>();
    std::shared_ptr<WebPreferences> preferences_ = std::make_shared<WebPreferences>();
    std::shared_ptr<WebsiteDataStore> dataStore_;
};

}  // namespace Platform
