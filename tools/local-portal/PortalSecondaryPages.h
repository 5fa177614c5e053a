#pragma once

#include <httplib.h>

#include <string>

namespace Tessrin::Tools {

// Pages for the secondary browser's modes and the documents the download flows fetch: the redirect
// chain's start and end, the hand-over page, a document list, a document that needs the portal's
// session cookie, a slow one (for progress), a failing one and a data-URL document.
class PortalSecondaryPages {
public:
    static constexpr const char* kSessionCookie = "portal_session";
    static constexpr const char* kSessionValue = "local";
    static constexpr std::size_t kSlowDocumentBytes = 2'000'000;

    // basePath: the portal's base path, "/portal/".
    explicit PortalSecondaryPages(std::string basePath) : basePath_(std::move(basePath)) {}

    // Answers the pages above; false for every other path.
    bool Serve(const httplib::Request& request, httplib::Response& response) const;

    // A data URL of a PDF that shows the given line.
    static std::string DataUrlDocument(const std::string& line);

private:
    std::string Index() const;
    std::string basePath_;
};

}  // namespace Tessrin::Tools
