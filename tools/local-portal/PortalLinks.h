#pragma once

#include <string>
#include <vector>

#include "tools/local-portal/PortalTexts.h"

namespace Tessrin::Tools {

struct PortalLink {
    std::string group;
    std::string label;
    std::string url;
    // How to reach what the link tests, where following it in a running app does not.
    std::string note = "";
};

// Where the portal lives and the links its pages offer: one link for every page request that the
// configured texts describe, so that each of the application's URL rules can be exercised by a click.
class PortalLinks {
public:
    // baseUrl: the environment's base URL. An origin ("http://h:p") puts the portal's pages in the
    // folder of the start page ("/portal/"); a base URL with a path puts them under that path.
    PortalLinks(const PortalTexts& texts, const std::string& baseUrl);

    // A configured path text as a path of the portal: an absolute one stays, a relative one goes under
    // basePath.
    static std::string PathUnder(const std::string& basePath, const std::string& text);

    const std::string& BaseUrl() const { return baseUrl_; }
    const std::string& Origin() const { return origin_; }
    const std::string& BasePath() const { return basePath_; }
    std::string StartPageUrl() const;
    std::string StartPagePath() const { return PathOf(StartPageUrl()); }
    std::string DocumentsUrl() const { return baseUrl_ + "documents/"; }

    // A configured link text as an absolute URL: texts with a scheme stay as they are, "/x" is
    // taken from the origin, anything else is relative to the base URL.
    std::string Resolve(const std::string& text) const;
    // The path of a URL of this portal ("" for another origin or a non-http URL).
    std::string PathOf(const std::string& url) const;

    std::vector<PortalLink> PageRequests() const;
    std::vector<PortalLink> Pages() const;
    std::vector<PortalLink> Documents() const;
    // The portal's own test pages: scans, exchanges, update offers, links and notifications, the
    // secondary browser. The app has no address bar, so the start page links them.
    std::vector<PortalLink> TestPages() const;

    // What the download rules of the application would fetch from this URL: the extension that
    // names the document kind (".pdf", ".png", ...), or "" when the URL is not a download.
    std::string DownloadExtensionOf(const std::string& url) const;

    // The extensions the texts name, each with its leading dot.
    std::vector<std::string> DownloadExtensions() const;

private:
    // The link that the text of this name gives, under the label, when the text is configured.
    void AddIfText(std::vector<PortalLink>& links, const std::string& group, const std::string& name,
                   const std::string& label, const std::string& suffix = "") const;

    const PortalTexts& texts_;
    std::string baseUrl_;
    std::string origin_;
    std::string basePath_;
};

}  // namespace Tessrin::Tools
