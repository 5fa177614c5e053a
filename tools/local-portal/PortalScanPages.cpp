/*
 * Serves the portal's scan test pages, which request a scan through a link and take the result
 * through JavaScript functions or a return page. Serve picks the page from the path, ScanPage
 * writes the links and output fields, and Script defines the globals and functions that the
 * configured texts name. A result goes into the output with the matching id and, on request, on to
 * the "received" page. Output ids and kind names are shared between ScanPage and Script and must
 * stay in step.
 */
#include "tools/local-portal/PortalScanPages.h"

#include <regex>

#include "tools/local-portal/PortalLinks.h"
#include "tools/local-portal/PortalPages.h"

namespace Tessrin::Tools {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";
// Ends without slashes, because RequestUrl adds them for "code" and "field" but not for "batch".
constexpr const char* kScanScheme = "tessrin:";

std::string ParamOf(const httplib::Request& request, const std::string& name, const std::string& fallback) {
    return request.has_param(name) && !request.get_param_value(name).empty() ? request.get_param_value(name)
                                                                             : fallback;
}

// The first window global a configured value script reads: "String(window.a || '')" -> a.
std::string GlobalOf(const std::string& script, const std::string& fallback) {
    // The window pattern is tried first over the whole script, because this general one would find
    // "String" in "String(window.a || '')". A script without an identifier, such as an empty one,
    // gives the fallback.
    static const std::regex pattern(R"((?:window\.)?([A-Za-z_$][\w$]*))");
    static const std::regex windowPattern(R"(window\.([A-Za-z_$][\w$]*))");
    std::smatch match;
    if (std::regex_search(script, match, windowPattern) || std::regex_search(script, match, pattern)) {
        return match[1];
    }
    return fallback;
}

// Escapes the title only; script and body go in as they stand, so callers must prepare them.
std::string Page(const std::string& title, const std::string& script, const std::string& body) {
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
           PortalPages::EscapeHtml(title) + "</title><script>" + script + "</script></head><body><h1>" +
           PortalPages::EscapeHtml(title) + "</h1>" + body + "</body></html>";
}

// The id must be one that the functions in Script pass to tessrinShow, or the value has nowhere to
// appear.
std::string Field(const std::string& id, const std::string& label) {
    return "<p>" + PortalPages::EscapeHtml(label) + ": <output id=\"" + PortalPages::EscapeHtml(id) +
           "\"></output></p>";
}

}  // namespace

// Cuts "scanned('" down to "scanned" and returns a text without a parenthesis whole. An
// unconfigured text gives "", and Script then defines no function for it.
std::string PortalScanPages::FunctionName(const std::string& textName) const {
    const std::string prefix = texts_.Find(textName).value_or("");
    return prefix.substr(0, prefix.find('('));
}

std::string PortalScanPages::RequestUrl(const std::string& kind) const {
    if (kind == "code") {
        return kScanScheme + std::string("//") + texts_.Find("ScanKindText1").value_or("");
    }
    if (kind == "batch") {
        return kScanScheme + texts_.Find("ScanKindText2").value_or("");
    }
    if (kind == "field") {
        return kScanScheme + std::string("//scan/") + texts_.Find("ScanKindText3").value_or("") + "article";
    }
    return "";
}

// Runs in the head, so tessrinShow waits for DOMContentLoaded while the output does not exist yet.
// The parameters report and window count by their presence, whatever their value: report sends the
// result to scan/received, and window opens that page separately so that this one stays.
std::string PortalScanPages::Script(const httplib::Request& request) const {
    const std::string scanner = ParamOf(request, "scanner", "camera");
    const std::string target = ParamOf(request, "target", "page");
    const std::string scannerType = scanner == "kit" ? texts_.Find("KitScannerType").value_or("1") : scanner;
    const std::string resultTarget =
        target == "url" ? texts_.Find("UrlResultTarget").value_or("url") : target;
    const auto literal = PortalPages::JsLiteral;
    std::string script =
        "window[" + literal(GlobalOf(texts_.Find("ScannerTypeScript").value_or(""), "tessrinScannerType")) +
        "] = " + literal(scannerType) + ";\nwindow[" +
        literal(GlobalOf(texts_.Find("ScanTargetScript").value_or(""), "tessrinScanTarget")) +
        "] = " + literal(resultTarget) + ";\n";
    // Each result function fills its field and, when asked, reports the value back to the portal.
    script +=
        "var tessrinReport = " + std::string(request.has_param("report") ? "true" : "false") +
        ";\nfunction tessrinShow(kind, id, value) {\n"
        "  var show = function () { var f = document.getElementById(id); if (f) { f.textContent = value; } "
        "};\n"
        "  if (document.readyState === 'loading') { document.addEventListener('DOMContentLoaded', show); }"
        " else { show(); }\n"
        "  if (tessrinReport) {\n    var report = " +
        literal(basePath_ + "scan/received?kind=") +
        " + encodeURIComponent(kind) + '&value=' + encodeURIComponent(value);\n    " +
        (request.has_param("window") ? "window.open(report);" : "window.location.href = report;") +
        "\n  }\n"
        "  return true;\n}\n";
    // The second argument of tessrinShow is the output's id, the first the kind that a report
    // carries: a field named "article" is reported as "field-article". A page without that output
    // skips the display.
    const std::pair<const char*, const char*> functions[] = {
        {"ScanKind1ScriptPrefix", "window[%] = function (v) { return tessrinShow('code', 'code', v); };\n"},
        {"ScanKind2ScriptPrefix", "window[%] = function (v) { return tessrinShow('batch', 'batch', v); };\n"},
        {"ScanKind3ScriptPrefix",
         "window[%] = function (v, name) { return tessrinShow('field-' + name, 'field', v); };\n"},
        {"ScanParameterScriptPrefix",
         "window[%] = function (v, field) { return tessrinShow('result-' + field, 'result', v); };\n"},
    };
    for (const auto& [textName, pattern] : functions) {
        const std::string name = FunctionName(textName);
        if (!name.empty()) {
            std::string line = pattern;
            // A pattern needs its %, since replace throws when find returns npos. The literal
            // brings its own quotes, giving window["name"].
            line.replace(line.find('%'), 1, literal(name));
            script += line;
        }
    }
    // The last path segment is the kind, "batch" for a path ending in "/scan/batch", and is the
    // same name by which Serve chose the page.
    if (request.has_param("auto")) {
        script += "window.addEventListener('load', function () { window.location.href = " +
                  literal(RequestUrl(request.path.substr(request.path.find_last_of('/') + 1))) + "; });\n";
    }
    return script;
}

std::string PortalScanPages::ScanPage(const std::string& kind, const httplib::Request& request) const {
    const std::string url = RequestUrl(kind);
    std::string body = "<p><a id=\"scan\" href=\"" + PortalPages::EscapeHtml(url) + "\">Scan (" +
                       PortalPages::EscapeHtml(url) + ")</a></p>";
    // The batch page has a second link, whose URL ends in ":orderField", and a second output,
    // "result", which the ScanParameterScriptPrefix function fills.
    if (kind == "batch") {
        body += "<p><a id=\"scan-field\" href=\"" + PortalPages::EscapeHtml(url + ":orderField") +
                "\">Scan into the order field</a></p>";
    }
    body += Field(kind, "Scanned value");
    if (kind == "batch") {
        body += Field("result", "Order field");
    }
    // The two scanner links hold just a query, so they stay on the current page's path and drop
    // its other parameters.
    body +=
        "<p>Other engine or target: <a href=\"?scanner=kit\">kit</a>, <a "
        "href=\"?scanner=camera\">camera</a>, "
        "<a href=\"" +
        PortalPages::EscapeHtml(basePath_ + "scan/batch?target=url") +
        "\">result page</a> (a batch scan's value opens the result page)</p>" +
        PortalPages::BackLink(basePath_);
    return Page("Scan page: " + kind, Script(request), body);
}

// The code comes from the request, so it is escaped here. The page has no script.
std::string PortalScanPages::ResultPage(const std::string& title, const std::string& code) const {
    return Page(title, "",
                "<p>Scanned value: <output id=\"code\">" + PortalPages::EscapeHtml(code) + "</output></p>" +
                    PortalPages::BackLink(basePath_));
}

// Returns false with the response untouched when the request is not a GET below the scan folder or
// names no known page.
bool PortalScanPages::Serve(const httplib::Request& request, httplib::Response& response) const {
    const std::string scanPath = basePath_ + "scan/";
    if (!request.path.starts_with(scanPath) || request.method != "GET") {
        return false;
    }
    const std::string path = request.path.substr(scanPath.size());
    // The app appends the value to the return pages' paths.
    const std::string resultA =
        PortalLinks::PathUnder(basePath_, texts_.Find("ReturnPagePathA").value_or("scan/result-a"));
    const std::string resultB =
        PortalLinks::PathUnder(basePath_, texts_.Find("ReturnPagePathB").value_or("scan/result-b"));
    // Fixed names are compared before the return paths, which match by prefix. With the path
    // ending in "result-a", a request for "result-a123" shows "123". A path that fits both
    // prefixes goes to return page A.
    if (path == "code" || path == "batch" || path == "field") {
        response.set_content(ScanPage(path, request), kHtml);
    } else if (path == "result") {
        response.set_content(ResultPage("Scan result", ParamOf(request, "code", "")), kHtml);
    } else if (request.path.starts_with(resultA)) {
        response.set_content(ResultPage("Scan result (return page A)", request.path.substr(resultA.size())),
                             kHtml);
    } else if (request.path.starts_with(resultB)) {
        response.set_content(ResultPage("Scan result (return page B)", request.path.substr(resultB.size())),
                             kHtml);
    } else if (path == "received") {
        // Target of the reports that tessrinShow sends, with the kind in the title and the value
        // as the scanned code.
        response.set_content(
            ResultPage("Scan received: " + ParamOf(request, "kind", ""), ParamOf(request, "value", "")),
            kHtml);
    } else {
        return false;
    }
    return true;
}

}  // namespace Tessrin::Tools
