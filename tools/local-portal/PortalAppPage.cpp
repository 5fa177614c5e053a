#include "tools/local-portal/PortalAppPage.h"

#include "tools/local-portal/PortalPages.h"

namespace Tessrin::Tools {
namespace {

constexpr const char* kAlertPath = "/__push/alert.json";
constexpr const char* kFetchPath = "/__push/fetch.json";

}  // namespace

PortalAppPage::PortalAppPage(std::string basePath, std::string baseUrl)
    : basePath_(std::move(basePath)), baseUrl_(std::move(baseUrl)) {}

std::string PortalAppPage::AppLink() const {
    // The app drops the link's host and puts its path and query on its own base URL.
    return std::string(kScheme) + "://open" + basePath_ + "app/linked?from=link";
}

std::string PortalAppPage::AlertPayload() {
    return R"({"aps": {"alert": "Your document from the local portal is ready", "badge": 1}})";
}

std::string PortalAppPage::FetchPayload() {
    return R"({"aps": {"content-available": 1}, "reason": "portal data changed"})";
}

std::optional<std::string> PortalAppPage::Payload(const std::string& path) const {
    if (path == kAlertPath) {
        return AlertPayload();
    }
    if (path == kFetchPath) {
        return FetchPayload();
    }
    return std::nullopt;
}

std::string PortalAppPage::Html() const {
    const auto e = &PortalPages::EscapeHtml;
    const std::string origin = baseUrl_.substr(0, baseUrl_.find('/', baseUrl_.find("://") + 3));
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>The app</title>\n"
           "<style>body { font-family: sans-serif; margin: 1.5em; color: #1d2733; background: #f4f7fa; }\n"
           "h1 { color: #0b5394; } pre { background: #fff; padding: 0.5em; overflow-x: auto; }</style>\n"
           "</head><body>\n<h1>Links and notifications</h1>\n"
           "<h2>A link into the app</h2>\n<p><a id=\"app-link\" href=\"" +
           e(AppLink()) + "\">" + e(AppLink()) +
           "</a> opens a portal page in the running app (the desktop entry that scripts/run installs "
           "makes the app the handler of " +
           kScheme + " links). From a shell:</p>\n<pre>build/TessrinApp --open " + e(AppLink()) +
           "</pre>\n<h2>A notification to send</h2>\n<p><a href=\"" + e(origin + kAlertPath) +
           "\">alert.json</a> is a notification that shows an alert; <a href=\"" + e(origin + kFetchPath) +
           "\">fetch.json</a> is a background fetch without one. Both are sent as attachments, which the app "
           "does not save (its console says \"Not saved by the engine\"): save one from a shell and send it:"
           "</p>\n<pre>curl -s " +
           e(origin + kAlertPath) + " &gt; alert.json\nbuild/TessrinApp --notify alert.json</pre>\n<pre>" +
           e(AlertPayload()) + "</pre>\n" + PortalPages::BackLink(basePath_) + "</body></html>\n";
}

}  // namespace Tessrin::Tools
