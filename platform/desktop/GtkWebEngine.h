#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/WebViewImpl.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GObject GObject;

namespace Platform::Desktop {

class GtkWebsiteDataStore;

// WebKitGTK web views. One web context with a persistent website-data manager stands for the default
// data store: every web view made here shares its cookies and storage. Every web view is related to
// one that is still alive, so all share one web content process: the launch's throw-away probe view
// starts the process the portal's view then uses, rather than each starting its own.
class GtkWebEngine final : public WebEngine {
public:
    // Cookies and storage live under dataFolder, the engine's caches under cacheFolder.
    GtkWebEngine(const std::string& dataFolder, const std::string& cacheFolder);
    ~GtkWebEngine() override;
    GtkWebEngine(const GtkWebEngine&) = delete;
    GtkWebEngine& operator=(const GtkWebEngine&) = delete;

    std::unique_ptr<WebViewImpl> CreateWebView(
        WebView& owner, const std::shared_ptr<WebViewConfiguration>& configuration) override;

    const std::shared_ptr<GtkWebsiteDataStore>& DefaultDataStore() const { return dataStore_; }
    WebKitWebContext* Context() const { return context_; }

    // While a page's new-window request is answered, web views made here are related to the page's,
    // as the engine requires of the view it is handed.
    void SetOpener(WebKitWebView* opener) { opener_ = opener; }

    // A script the web process extension did not take runs through the engine's own call; said once.
    void NoteScriptFallback();

    // Numbers the scripts of every web view made here, so a trigger names exactly one.
    std::uint64_t NextScriptId() { return ++lastScriptId_; }

    // Expires when the engine is destroyed; web views outliving it leave the toolkit alone.
    std::weak_ptr<void> Alive() const { return alive_; }

private:
    // The views alive now, oldest first; the toolkit drops them when they are finalised.
    void Remember(WebKitWebView* view);
    static void Forget(void* self, GObject* view);

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<WebKitWebView*> views_;
    WebKitWebContext* context_;
    std::shared_ptr<GtkWebsiteDataStore> dataStore_;
    WebKitWebView* opener_ = nullptr;
    bool scriptFallbackNoted_ = false;
    std::uint64_t lastScriptId_ = 0;
};

}  // namespace Platform::Desktop
