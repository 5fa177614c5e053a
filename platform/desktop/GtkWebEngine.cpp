#include "platform/desktop/GtkWebEngine.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/core/Console.h"
#include "platform/desktop/GtkWebViewImpl.h"
#include "platform/desktop/GtkWebsiteDataStore.h"

namespace Platform::Desktop {

GtkWebEngine::GtkWebEngine(const std::string& dataFolder, const std::string& cacheFolder) {
    std::filesystem::create_directories(dataFolder);
    std::filesystem::create_directories(cacheFolder);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager),
        (std::filesystem::path(dataFolder) / "cookies.sqlite").c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    context_ = webkit_web_context_new_with_website_data_manager(manager);
    // Before any web process starts: each loads the extension that answers the application's scripts.
    webkit_web_context_set_web_extensions_directory(context_, TESSRIN_WEB_EXTENSION_DIR);
    g_object_unref(manager);
    dataStore_ = std::make_shared<GtkWebsiteDataStore>(context_);
}

GtkWebEngine::~GtkWebEngine() {
    alive_.reset();
    for (WebKitWebView* view : views_) {
        g_object_weak_unref(G_OBJECT(view), &GtkWebEngine::Forget, this);
    }
    g_object_unref(context_);
}

std::unique_ptr<WebViewImpl> GtkWebEngine::CreateWebView(
    WebView& owner, const std::shared_ptr<WebViewConfiguration>& configuration) {
    // Every configuration shares the one persistent context: the default store is the only one there is.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, !configuration || configuration->JavaScriptEnabled());
    // A page's new window must be related to the page; any other view joins a live view's process.
    WebKitWebView* related = opener_ != nullptr ? opener_ : (views_.empty() ? nullptr : views_.back());
    GObject* view = related != nullptr ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                                               "settings", settings, nullptr))
                                       : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                                               "settings", settings, nullptr));
    Remember(WEBKIT_WEB_VIEW(view));
    g_object_unref(settings);
    return std::make_unique<GtkWebViewImpl>(*this, owner, WEBKIT_WEB_VIEW(view), opener_ != nullptr);
}

void GtkWebEngine::NoteScriptFallback() {
    if (!std::exchange(scriptFallbackNoted_, true)) {
        Console::WriteLine(
            std::string("Page scripts run through the engine's own call: no web process extension "
                        "answered (folder ") +
            TESSRIN_WEB_EXTENSION_DIR + ")");
    }
}

void GtkWebEngine::Remember(WebKitWebView* view) {
    views_.push_back(view);
    g_object_weak_ref(G_OBJECT(view), &GtkWebEngine::Forget, this);
}

void GtkWebEngine::Forget(void* self, GObject* view) {
    auto& views = static_cast<GtkWebEngine*>(self)->views_;
    views.erase(std::remove(views.begin(), views.end(), reinterpret_cast<WebKitWebView*>(view)), views.end());
}

}  // namespace Platform::Desktop
