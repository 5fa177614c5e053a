#pragma once

#include <httplib.h>

#include <string>

#include "tools/local-portal/PortalTexts.h"

namespace Tessrin::Tools {

// A page per scan kind (scan/code, scan/batch, scan/field): its scan request link, the scanner type and
// result target the app asks for (?scanner=camera|kit, ?target=page|url), and a field for each
// function the app's result scripts call. ?auto=1 sends the request as soon as the page is up. With
// ?report=1 a value that arrives is shown and then reported by loading scan/received?kind=..&value=..
// (so tests can read it from the request log); with ?window=1 as well, by opening that page as a new
// window from the result function, which the engine allows only as the user's own action. The result pages
// the app loads (scan/result?code=, the return pages) show their code too.
class PortalScanPages {
public:
    // basePath: the portal's base path, "/portal/".
    PortalScanPages(const PortalTexts& texts, std::string basePath)
        : texts_(texts), basePath_(std::move(basePath)) {}

    // Answers the pages above; false for every other path.
    bool Serve(const httplib::Request& request, httplib::Response& response) const;

    // The scan request URL of a page kind ("code", "batch", "field"); empty for another kind.
    std::string RequestUrl(const std::string& kind) const;

private:
    std::string ScanPage(const std::string& kind, const httplib::Request& request) const;
    std::string ResultPage(const std::string& title, const std::string& code) const;
    std::string Script(const httplib::Request& request) const;
    std::string FunctionName(const std::string& textName) const;

    const PortalTexts& texts_;
    std::string basePath_;
};

}  // namespace Tessrin::Tools
