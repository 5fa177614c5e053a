#include "tools/local-portal/PortalLinks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>

#include "web/UrlRules.h"

namespace Tessrin::Tools {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HasScheme(const std::string& text) {
    static const std::regex scheme("^[A-Za-z][A-Za-z0-9+.-]*:");
    return std::regex_search(text, scheme);
}

// The texts whose lists the URL rules build; entries may be numbered under any of these names.
const std::vector<std::string>& ListPrefixes(const std::string& list) {
    static const std::map<std::string, std::vector<std::string>> prefixes = {
        {"ExternalLinks", {"ExternalLink", "ExternalLinkText"}},
        {"InAppLinks", {"InAppLink", "InAppLinkText"}},
        {"ReadyPageMarkers", {"ReadyPageMarker"}},
        {"LastPageMarkers", {"LastPageMarker"}},
        {"DownloadMarkers", {"DownloadMarker", "DownloadMarkerText"}},
        {"SystemLinks", {"SystemLinkText"}},
        {"ExternalHosts", {"ExternalHostText"}},
        {"DownloadExtensions", {"DownloadExtension"}},
        {"PortalLists", {"SecondListEntry", "ThirdListEntry"}},
    };
    return prefixes.at(list);
}

std::vector<std::pair<std::string, std::string>> ListEntries(const PortalTexts& texts,
                                                             const std::string& list) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& prefix : ListPrefixes(list)) {
        for (auto& entry : texts.Numbered(prefix)) {
            if (!entry.second.empty()) {
                entries.push_back(std::move(entry));
            }
        }
    }
    return entries;
}

std::string LocalHostOf(const std::string& url) {
    const auto start = url.find("://") + 3;
    return url.substr(start, url.find_first_of(":/", start) - start);
}

const char* const kScanScheme = "tessrin:";

std::string WithDot(const std::string& extension) {
    return extension.starts_with(".") ? extension : "." + extension;
}

}  // namespace

PortalLinks::PortalLinks(const PortalTexts& texts, const std::string& baseUrl) : texts_(texts) {
    const auto hostStart = baseUrl.find("://");
    const auto pathStart = hostStart == std::string::npos ? 0 : baseUrl.find('/', hostStart + 3);
    origin_ = baseUrl.substr(0, pathStart);
    basePath_ = pathStart == std::string::npos ? "" : baseUrl.substr(pathStart);
    if (basePath_.empty() || basePath_ == "/") {
        // The base URL is an origin: the portal's pages live where its start page does.
        const std::string startPage = texts_.Find("StartPagePath").value_or("");
        basePath_ = startPage.starts_with("/") ? startPage.substr(0, startPage.rfind('/') + 1) : "/";
    }
    if (!basePath_.ends_with("/")) {
        basePath_ += "/";
    }
    baseUrl_ = origin_ + basePath_;
}

std::string PortalLinks::PathUnder(const std::string& basePath, const std::string& text) {
    return text.starts_with("/") ? text : basePath + text;
}

std::string PortalLinks::StartPageUrl() const {
    return Resolve(texts_.Get("StartPagePath"));
}

std::string PortalLinks::Resolve(const std::string& text) const {
    if (HasScheme(text)) {
        return text;
    }
    if (text.starts_with(basePath_)) {
        return origin_ + text;
    }
    if (text.starts_with("/")) {
        return baseUrl_.substr(0, baseUrl_.size() - 1) + text;  // kept under the portal's pages
    }
    return baseUrl_ + text;
}

std::string PortalLinks::PathOf(const std::string& url) const {
    if (!url.starts_with(origin_ + "/")) {
        return "";
    }
    const std::string rest = url.substr(origin_.size());
    return rest.substr(0, rest.find_first_of("?#"));
}

std::vector<std::string> PortalLinks::DownloadExtensions() const {
    std::vector<std::string> extensions;
    for (const auto& [name, value] : ListEntries(texts_, "DownloadExtensions")) {
        extensions.push_back(WithDot(value));
    }
    return extensions;
}

std::string PortalLinks::DownloadExtensionOf(const std::string& url) const {
    const std::string lower = Lower(url);
    const std::string path = lower.substr(0, lower.find_first_of("?#"));
    for (const auto& extension : DownloadExtensions()) {
        if (path.ends_with(Lower(extension))) {
            return Lower(extension);
        }
    }
    if (path.starts_with(Lower(DocumentsUrl()))) {
        const auto dot = path.find_last_of("./");
        return dot != std::string::npos && path[dot] == '.' ? path.substr(dot) : ".pdf";
    }
    const auto markers = ListEntries(texts_, "DownloadMarkers");
    for (std::size_t i = 0; i < markers.size() && i < 2; ++i) {
        if (lower.find(Lower(markers[i].second)) != std::string::npos) {
            return ".pdf";
        }
    }
    if (markers.size() >= 4 && lower.find(Lower(markers[2].second)) != std::string::npos &&
        lower.find(Lower(markers[3].second)) != std::string::npos) {
        return ".pdf";
    }
    return "";
}

void PortalLinks::AddIfText(std::vector<PortalLink>& links, const std::string& group, const std::string& name,
                            const std::string& label, const std::string& suffix) const {
    const auto text = texts_.Find(name);
    if (text && !text->empty()) {
        links.push_back({group, label, Resolve(*text) + suffix});
    }
}

std::vector<PortalLink> PortalLinks::PageRequests() const {
    std::vector<PortalLink> links;

    // Scan requests use the app's own scheme: tessrin://<kind 1>, tessrin:<kind 2>:<field>,
    // tessrin://scan/<kind 3><name> (the last path segment names the field).
    const std::string scan = "Scan requests";
    if (const auto kind1 = texts_.Find("ScanKindText1"); kind1 && !kind1->empty()) {
        links.push_back({scan, "Scan a code", kScanScheme + std::string("//") + *kind1});
    }
    if (const auto kind2 = texts_.Find("ScanKindText2"); kind2 && !kind2->empty()) {
        links.push_back({scan, "Scan a batch", kScanScheme + *kind2});
        links.push_back(
            {scan, "Scan a batch into the field orderField", kScanScheme + *kind2 + ":orderField"});
    }
    if (const auto kind3 = texts_.Find("ScanKindText3"); kind3 && !kind3->empty()) {
        links.push_back(
            {scan, "Scan into the field order", kScanScheme + std::string("//scan/") + *kind3 + "order"});
    }

    const std::string download = "Downloads";
    const std::string converted = texts_.Find("DownloadExtension6").value_or("");
    for (const auto& extension : DownloadExtensions()) {
        const std::string name = "sample" + extension;
        links.push_back(
            {download,
             "Download " + name + (extension == converted ? " (the portal converts it to a PDF)" : ""),
             DocumentsUrl() + name});
    }
    const auto markers = ListEntries(texts_, "DownloadMarkers");
    const std::vector<std::pair<std::string, std::string>> marked = {
        {"report-7", "Download a document named by its link"},
        {"?month=12", "Download an export named by the time"}};
    for (std::size_t i = 0; i < markers.size() && i < 2; ++i) {
        links.push_back({download, marked[i].second, Resolve(markers[i].second) + marked[i].first});
    }
    if (markers.size() >= 4) {
        links.push_back({download, "Download an attachment named by its query",
                         Resolve(markers[2].second) + "file?" + markers[3].second + "invoice-3"});
    }

    const std::string returns = "Return pages of the next scan";
    AddIfText(links, returns, "ReturnMarkerA1", "Scan results go to return page A (in-page link)");
    AddIfText(links, returns, "ReturnMarkerA2", "Scan results go to return page A");
    AddIfText(links, returns, "ReturnMarkerB1", "Scan results fall back to return page B (in-page link)");
    AddIfText(links, returns, "ReturnMarkerB2", "Scan results fall back to return page B");

    // Whole URLs the navigation itself hands to the system, before any URL rule is asked.
    for (const auto& [name, value] : ListEntries(texts_, "SystemLinks")) {
        links.push_back({"System links", "Handed to the system: " + value.substr(0, value.find(':')), value});
    }
    const std::string system = "Links for the system";
    for (const auto& [name, value] : ListEntries(texts_, "ExternalHosts")) {
        const std::string host = HasScheme(value) ? value : "https://" + value;
        links.push_back({system, "Opens in the system's browser (a host of its own)",
                         host + (value.find('.') == std::string::npos ? ".example.com/" : "/")});
    }
    for (const auto& [name, value] : ListEntries(texts_, "ExternalLinks")) {
        // Entries on this host stay on the portal (its port included), others go to their site.
        const std::string host = LocalHostOf(baseUrl_);
        const std::string url = HasScheme(value)                ? value
                                : value.starts_with("/")        ? origin_ + value
                                : value.starts_with(host + "/") ? origin_ + value.substr(host.size())
                                                                : "https://" + value;
        links.push_back({system, "Opens in the system's browser", url});
    }

    const std::string inApp = "In-app links";
    for (const auto& [name, value] : ListEntries(texts_, "InAppLinks")) {
        // A bare scheme ("javascript:") needs something after it to be a link.
        links.push_back({inApp, "Stays in the app: nothing happens",
                         Resolve(value) + (value == "javascript:" ? "void(0)" : "")});
    }

    const std::string browser = "Secondary browser";
    AddIfText(links, browser, "PlainModeUrlText", "Open a page in the secondary browser");
    AddIfText(links, browser, "DocumentModeUrlText", "Open the secondary browser for documents");
    AddIfText(links, browser, "RedirectModeUrlText", "Open the secondary browser for a sign-in chain");
    AddIfText(links, browser, "HandOverPath", "Hand a page value over to the secondary browser");
    AddIfText(links, browser, "PortalRedirectText1", "An old portal address the app sends home");
    AddIfText(links, browser, "PortalRedirectText2", "Another old portal address the app sends home");

    const std::string other = "Other page requests";
    if (const auto prefix = texts_.Find("DataUrlPrefix"); prefix && !prefix->empty()) {
        // A small text document; the viewer shows what the data URL carries.
        const std::string payload = "VGVzc3JpbiBsb2NhbCBwb3J0YWw6IGEgZG9jdW1lbnQgaW4gYSBkYXRhIFVSTC4K";
        const std::string head = prefix->ends_with(",")                   ? ""
                                 : prefix->ends_with(":")                 ? "text/plain;base64,"
                                 : prefix->find(',') == std::string::npos ? ";base64,"
                                                                          : "";
        links.push_back(
            {other, "Show a document carried in the link (a data URL)", *prefix + head + payload});
    }
    if (const auto prefix = texts_.Find("PageCallbackUrlPrefix"); prefix && !prefix->empty()) {
        links.push_back({other, "Hand a value to the app (page callback)", *prefix + "hello-from-the-page"});
    }
    AddIfText(links, other, "LastPageRestoreText", "Reopen the page the app kept, at its next start");
    AddIfText(links, other, "OfflinePageUrlText",
              "The offline page's address (the app steps back while online)");
    AddIfText(links, other, "DocumentRequestText",
              "Document address (a request only with its document kind)");
    return links;
}

std::vector<PortalLink> PortalLinks::Pages() const {
    std::vector<PortalLink> links;
    const std::string pages = "Portal pages";
    links.push_back({pages, "Start page", StartPageUrl()});
    const std::pair<const char*, const char*> named[] = {
        {"PagePathA", "Sign-in page"},
        {"PagePathB", "Sign-out page"},
        {"PagePathC", "Account verification"},
        {"PagePathD", "Account unlock"},
        {"PagePathE", "Registration"},
        {"PagePathF", "Session expired"},
        {"PagePathG", "Password reset"},
        {"ReturnPagePathA", "Scan return page A"},
        {"ReturnPagePathB", "Scan return page B"},
        {"ScanResultPath", "Scan result page"},
        {"PortalRedirectPath", "Home page (where old addresses lead)"},
        {"TabletPageUrlText", "Dashboard (a tablet gets its own layout)"},
        {"DocumentFinishUrlText", "Documents (ends the document browser)"},
        {"UrlSpareText", "Spare page"},
        {"FinishSkipMarker", "Offline page address"},
    };
    for (const auto& [name, label] : named) {
        AddIfText(links, pages, name, label);
    }
    for (const auto& [name, value] : ListEntries(texts_, "ReadyPageMarkers")) {
        links.push_back({pages, "A page that ends the launch screen", Resolve(value)});
    }
    for (const auto& [name, value] : ListEntries(texts_, "LastPageMarkers")) {
        links.push_back({pages, "A page the app reopens at the next launch",
                         Resolve(value) + (value.ends_with("/") ? "42" : "")});
    }
    for (const auto& [name, value] : ListEntries(texts_, "PortalLists")) {
        links.push_back({pages, "A portal list", Resolve(value)});
    }
    return links;
}

std::vector<PortalLink> PortalLinks::TestPages() const {
    const std::string pages = origin_ + basePath_;
    std::vector<PortalLink> links;
    const std::string scans = "Scan pages";
    for (const char* kind : {"code", "batch", "field"}) {
        links.push_back({scans, std::string("Scan: ") + kind, pages + "scan/" + kind});
    }
    links.push_back({scans, "Scan with the kit", pages + "scan/code?scanner=kit"});
    // The result page takes the value of a batch scan; the other kinds hand it to their page.
    links.push_back({scans, "Scan to a result page", pages + "scan/batch?target=url"});
    links.push_back({scans, "Scan at once", pages + "scan/code?auto=1"});
    const std::string exchanges = "Page exchanges (each acts once loaded)";
    for (const char* step : {"callback", "callback-window", "form", "system", "confirm", "fetch"}) {
        links.push_back({exchanges, std::string("Exchange: ") + step, StartPageUrl() + "?exchange=" + step});
    }
    const std::string updates = "Update offers";
    for (const std::string mode : {"optional", "forced"}) {
        const std::string home = StartPagePath() + "?update=" + mode;
        links.push_back(
            {updates, "Update: " + mode, StartPageUrl() + "?update=" + mode,
             "the app asks for updates once a run, on its first page: to see this offer, start it "
             "with the portal sending that page here (scripts/run --portal-home '" +
                 home + "', or tessrin-local-portal --home '" + home + "')"});
    }
    const std::string more = "More pages";
    links.push_back({more, "Links and notifications", pages + "app"});
    links.push_back({more, "Secondary browser and documents", pages + "secondary"});
    return links;
}

std::vector<PortalLink> PortalLinks::Documents() const {
    return {{"Documents", "PDF document", DocumentsUrl() + "sample.pdf"},
            {"Documents", "PNG image", DocumentsUrl() + "sample.png"}};
}

}  // namespace Tessrin::Tools
