#pragma once

#include <optional>
#include <string>

namespace Tessrin::Tools {

// The portal's page about the app itself: links that open a portal page in the running app through
// its custom scheme, and notification payloads to send it with TessrinApp --notify.
class PortalAppPage {
public:
    static constexpr const char* kScheme = "tessrin";

    PortalAppPage(std::string basePath, std::string baseUrl);

    std::string PagePath() const { return basePath_ + "app"; }
    // The portal page that the page's first link opens, and that link.
    std::string LinkedPagePath() const { return basePath_ + "app/linked"; }
    std::string AppLink() const;
    std::string Html() const;
    // The payload served at a path under /__push/, if there is one.
    std::optional<std::string> Payload(const std::string& path) const;

    static std::string AlertPayload();
    static std::string FetchPayload();

private:
    std::string basePath_;
    std::string baseUrl_;
};

}  // namespace Tessrin::Tools
