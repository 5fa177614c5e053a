#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/local-portal/PortalLinks.h"
#include "tools/local-portal/PortalTexts.h"

namespace Tessrin::Tools {

// The portal's pages: plain HTML, readable in a browser, with the JavaScript globals that the
// application's configured scripts read (start mode, scanner type, scan target, version information,
// page values) and the functions its configured scripts call to hand values to the page.
class PortalPages {
public:
    // Query parameters of a page request; they choose the values the page answers with
    // (mode, scanner=camera|kit, target=page|url, update=none|optional|forced, value1, value2).
    using Query = std::map<std::string, std::string>;

    // How the page answers one configured script.
    enum class Holder {
        Global,   // a global value or function: "portal.scannerType", "getVersion()"
        Element,  // an element's value or text: "document.getElementById('mode').value"
        Storage,  // a stored item: "localStorage.getItem('mode')"
    };

    struct Binding {
        std::string textName;
        std::string path;  // the global, element id or storage key
        bool isFunction = false;
        bool receivesValues = false;  // a function that records what the application sends
        std::string value;
        Holder holder = Holder::Global;
        std::string storage;  // localStorage or sessionStorage
    };

    PortalPages(const PortalTexts& texts, const PortalLinks& links) : texts_(texts), links_(links) {}

    std::string StartPage(const Query& query) const;
    std::string Page(const std::string& path, const Query& query) const;
    std::string FormReceived(const std::string& path, const std::string& body) const;

    std::vector<Binding> Bindings(const Query& query) const;
    // Script texts the pages cannot answer (not a plain global or function call); printed at start.
    std::vector<std::string> UnboundScripts() const;

    static std::string EscapeHtml(const std::string& text);
    // A JavaScript string literal that is safe inside a <script> element.
    static std::string JsLiteral(const std::string& text);
    // The way back every test page offers: a paragraph with a link to the start page (the portal's base
    // path serves it).
    static std::string BackLink(const std::string& basePath);

private:
    std::string Document(const std::string& title, const std::string& body, const Query& query) const;
    std::string PageScript(const Query& query) const;
    std::string ValuesTable(const Query& query) const;
    std::string HiddenElements(const Query& query) const;
    std::string LinkSections(const std::vector<PortalLink>& links) const;
    std::string VersionInfo(const std::string& update) const;
    std::vector<std::pair<std::string, std::string>> ValueScripts(const Query& query) const;

    const PortalTexts& texts_;
    const PortalLinks& links_;
};

}  // namespace Tessrin::Tools
