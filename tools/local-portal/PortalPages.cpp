/*
 * Builds the HTML of the portal's start page, its plain pages and its form receipt, together with
 * the JavaScript that lets them answer the application's configured scripts. ValueScripts picks a
 * value for a script text from the query, Bindings works out from the script's form where that
 * value must live, and Document turns the bindings into a head script and hidden inputs around a
 * given body. ValuesTable shows the same bindings to the reader. The class holds nothing but
 * references to the texts and links, so both must outlive it and a page is computed afresh on each
 * call.
 */
#include "tools/local-portal/PortalPages.h"

#include <algorithm>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "tools/local-portal/PortalScriptForms.h"

namespace Tessrin::Tools {
namespace {

// Serves as the document title, which is escaped, and as the start page's heading, which is not,
// so it must stay free of HTML special characters.
const std::string kTitle = "Tessrin local portal";

// An empty parameter counts as absent: "?scanner=" gives the fallback just as a missing scanner
// does.
std::string Param(const PortalPages::Query& query, const std::string& name, const std::string& fallback) {
    const auto it = query.find(name);
    return it == query.end() || it->second.empty() ? fallback : it->second;
}

// Globals of the browser itself: a script that reads them needs nothing from the page.
bool IsBrowserGlobal(const std::string& path) {
    static const std::set<std::string> roots = {
        "navigator",    "document",       "location", "history", "screen", "JSON", "Math",    "console",
        "localStorage", "sessionStorage", "Object",   "String",  "Array",  "Date", "Promise", "alert"};
    // Without a dot, find gives npos and substr keeps the whole path, so "alert" is its own root;
    // "document.title" has the root "document".
    const std::string root = path.substr(0, path.find('.'));
    // The root of "window.portal.mode" is "window", which the set lacks, so page globals written
    // that way can still be bound. The browser's own objects behind "window." therefore need these
    // prefix checks.
    return roots.contains(root) || path.starts_with("window.location") ||
           path.starts_with("window.document") || path.starts_with("window.navigator");
}

// "a.b", "window.a.b()", "a.b();" -> path and whether it is called.
bool ParseValueScript(const std::string& script, std::string& path, bool& called) {
    // The whole script must be one dotted name with at most an empty pair of parentheses. "return
    // portal.version();" gives portal.version and called, while "getValue('x')" and "a || b" do
    // not match. A leading "window." stays in the path.
    static const std::regex pattern(
        R"(^\s*(?:return\s+)?([A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*)\s*(\(\s*\))?\s*;?\s*$)");
    std::smatch match;
    if (!std::regex_match(script, match, pattern)) {
        return false;
    }
    path = match[1];
    // Group 2 is the pair of parentheses. It decides whether PageScript places a function that
    // returns the value or the plain value itself.
    called = match[2].matched;
    return true;
}

// "document.getElementById('x').value" -> x; "localStorage.getItem('x')" -> storage and x.
bool ParseElementScript(const std::string& script, std::string& id) {
    // The quoted argument is what keeps ParseValueScript from matching such a script, so the two
    // forms do not overlap. The id is written on a match only.
    static const std::regex pattern(
        R"(^\s*(?:window\.)?document\.getElementById\(\s*['"]([\w.:-]+)['"]\s*\)\s*\.\s*(?:value|textContent|innerText)\s*;?\s*$)");
    std::smatch match;
    if (!std::regex_match(script, match, pattern)) {
        return false;
    }
    id = match[1];
    return true;
}

// Splits "sessionStorage.getItem('mode')" into the storage "sessionStorage" and the key "mode".
// The key needs at least one character and may not contain a quote of either kind.
bool ParseStorageScript(const std::string& script, std::string& storage, std::string& key) {
    static const std::regex pattern(
        R"(^\s*(?:window\.)?(localStorage|sessionStorage)\.getItem\(\s*['"]([^'"]+)['"]\s*\)\s*;?\s*$)");
    std::smatch match;
    if (!std::regex_match(script, match, pattern)) {
        return false;
    }
    storage = match[1];
    key = match[2];
    return true;
}

// "a.b(" + ... -> the called function's path.
bool ParseCallScript(const std::string& script, std::string& path) {
    // Searching from the start lets the rest of the script be anything. A prefix such as
    // "portal.scanned('" is unfinished and still gives portal.scanned, which a match of the whole
    // text would refuse.
    static const std::regex pattern(R"(^\s*(?:return\s+)?([A-Za-z_$][\w$]*(?:\.[A-Za-z_$][\w$]*)*)\s*\()");
    std::smatch match;
    if (!std::regex_search(script, match, pattern)) {
        return false;
    }
    path = match[1];
    return true;
}

// PageValueScript2, QueryDownloadScript1, ScanKind1ScriptPrefix, HandOverScriptPart1 (the later parts
// of a split script are fragments, not scripts).
bool IsScriptText(const std::string& name) {
    // Trailing digits are cut before the endings are tested, so PageValueScript2 is judged as
    // PageValueScript. A name made of digits alone becomes empty, because npos + 1 is 0.
    const std::string stem = name.substr(0, name.find_last_not_of("0123456789") + 1);
    return stem.ends_with("Script") || stem.ends_with("ScriptPrefix") || name.ends_with("ScriptPart1");
}

}  // namespace

// Goes over the characters once, so the ampersand of an entity just written is not escaped again.
// Both quote signs are covered, which lets the result stand in element text and in a quoted
// attribute. Pass raw text: escaping twice would show the entities to the reader.
std::string PortalPages::EscapeHtml(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string PortalPages::JsLiteral(const std::string& text) {
    std::string literal =
        nlohmann::json(text).dump(-1, ' ', /*ensure_ascii=*/true, nlohmann::json::error_handler_t::replace);
    // The HTML parser ends a script element at its closing tag even inside a JavaScript string.
    // With the backslash the string keeps its value for JavaScript but no longer looks like a
    // closing tag. The search can resume at the same place, since the replacement does not match
    // again.
    for (auto at = literal.find("</"); at != std::string::npos; at = literal.find("</", at)) {
        literal.replace(at, 2, "<\\/");
    }
    return literal;
}

// Takes the path raw and escapes it here.
std::string PortalPages::BackLink(const std::string& basePath) {
    return "<p><a id=\"back\" href=\"" + EscapeHtml(basePath) + "\">Back to the start page</a></p>\n";
}

// With the default separators, "forced" gives "tessrin|local-portal|1|true|true|99.0" and
// "optional" the same with false as the fifth field. Other values count as no offer:
// "tessrin|local-portal|1|false|false|1.0".
std::string PortalPages::VersionInfo(const std::string& update) const {
    // Six fields: three informative ones, enabled, forced and the newest version.
    const std::string separator =
        texts_.Has("VersionInfoSeparator") ? texts_.Get("VersionInfoSeparator") : "|";
    const std::string dot =
        texts_.Has("VersionComponentSeparator") ? texts_.Get("VersionComponentSeparator") : ".";
    const bool offered = update == "optional" || update == "forced";
    const std::string version = offered ? "99" + dot + "0" : "1" + dot + "0";
    return "tessrin" + separator + "local-portal" + separator + "1" + separator +
           (offered ? "true" : "false") + separator + (update == "forced" ? "true" : "false") + separator +
           version;
}

// Names the script texts that read from the page. Bindings takes the remaining script texts for
// ones that hand something over, so a new value script has to be listed here. The order is kept
// down to the page's script, where a later value replaces an earlier one on the same global.
std::vector<std::pair<std::string, std::string>> PortalPages::ValueScripts(const Query& query) const {
    // The query words "kit" and "url" are exchanged for configured texts below; other words, such
    // as "camera", reach the page unchanged.
    const std::string scanner = Param(query, "scanner", "camera");
    const std::string target = Param(query, "target", "page");
    // The default document type is looked up even when doctype is given, because the argument is
    // evaluated before Param runs.
    return {
        {"StartModeScript", Param(query, "mode", "")},
        {"ScannerTypeScript", scanner == "kit" ? texts_.Get("KitScannerType") : scanner},
        {"ScanTargetScript", target == "url" ? texts_.Get("UrlResultTarget") : target},
        {"VersionInfoScript", VersionInfo(Param(query, "update", "none"))},
        {"PageValueScript1", ""},
        {"PageValueScript2", Param(query, "value1", "local-value-1")},
        {"PageValueScript3", Param(query, "value2", "local-value-2")},
        {"HandOverValueScript", Param(query, "handover", "local-hand-over-value")},
        {"RequestProbeScript", "portal-page"},
        {"DocumentTypeScript", Param(query, "doctype", texts_.Get("DocumentTypeAnswer2"))},
    };
}

// Makes two passes: the value scripts with their values, then the remaining script texts as
// receivers. The query affects the values but not which scripts are bound, so UnboundScripts can
// ask with an empty one.
std::vector<PortalPages::Binding> PortalPages::Bindings(const Query& query) const {
    std::vector<Binding> bindings;
    std::set<std::string> valueNames;
    for (const auto& [name, value] : ValueScripts(query)) {
        // Noted before the checks below, so that a value script of an unsupported form is not
        // taken for a receiver in the second pass. "getVersion()" would also match ParseCallScript
        // and be bound twice.
        valueNames.insert(name);
        if (!texts_.Has(name)) {
            continue;
        }
        const std::string script = Unguarded(texts_.Get(name));
        std::string path;
        std::string storage;
        bool called = false;
        // A script such as "navigator.userAgent" is refused here and matches neither of the other
        // forms, so it gets no binding and the browser's own object is left alone.
        if (ParseValueScript(script, path, called) && !IsBrowserGlobal(path)) {
            bindings.push_back({name, path, called, false, value, Holder::Global, ""});
        } else if (ParseElementScript(script, path)) {
            bindings.push_back({name, path, false, false, value, Holder::Element, ""});
        } else if (ParseStorageScript(script, storage, path)) {
            // The key goes into path and the name of the storage object into storage.
            bindings.push_back({name, path, false, false, value, Holder::Storage, storage});
        }
    }
    // Every other script text hands something to the page: the page records what arrives.
    for (const auto& [name, text] : texts_.All()) {
        const std::string script = Unguarded(text);
        std::string path;
        if (IsScriptText(name) && !valueNames.contains(name) && ParseCallScript(script, path) &&
            !IsBrowserGlobal(path)) {
            // The holder keeps its default, Global. The value stays empty because this function
            // takes values instead of giving one.
            bindings.push_back({name, path, true, true, ""});
        }
    }
    return bindings;
}

std::vector<std::string> PortalPages::UnboundScripts() const {
    std::set<std::string> bound;
    for (const auto& binding : Bindings({})) {
        bound.insert(binding.textName);
    }
    std::vector<std::string> unbound;
    for (const auto& [name, text] : texts_.All()) {
        const std::string script = Unguarded(text);
        std::string path;
        bool called = false;
        // A script that uses the browser's own objects needs no answer from the page, so it is not
        // reported as unbound. Empty texts are left out below as well.
        const bool browserOnly = (ParseValueScript(script, path, called) || ParseCallScript(script, path)) &&
                                 IsBrowserGlobal(path);
        if (IsScriptText(name) && !script.empty() && !bound.contains(name) && !browserOnly) {
            unbound.push_back(name);
        }
    }
    return unbound;
}

// Sorts the bindings into three lists that the script walks when it runs. Element bindings are
// passed over, because HiddenElements writes them into the body.
std::string PortalPages::PageScript(const Query& query) const {
    auto receivers = nlohmann::json::array();
    auto values = nlohmann::json::array();
    auto stored = nlohmann::json::array();
    for (const auto& binding : Bindings(query)) {
        if (binding.receivesValues) {
            receivers.push_back(binding.path);
        } else if (binding.holder == Holder::Global) {
            // Becomes an array such as ["portal.mode", false, "x"]. The script reads it by
            // position as v[0], v[1] and v[2], so both sides must keep the same order.
            values.push_back({binding.path, binding.isFunction, binding.value});
        } else if (binding.holder == Holder::Storage) {
            stored.push_back({binding.storage, binding.path, binding.value});
        }
    }
    // Does for a whole array what JsLiteral does for one string. In this JSON "<" can occur only
    // inside strings, so the replacement leaves the structure intact.
    const auto literal = [](const nlohmann::json& json) {
        std::string text = json.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        for (auto at = text.find("</"); at != std::string::npos; at = text.find("</", at)) {
            text.replace(at, 2, "<\\/");
        }
        return text;
    };
    // For "window.portal.mode", place drops "window", creates window.portal if it is not yet an
    // object or function, and sets mode on it, so several bindings can share one parent. Values
    // are placed after receivers and win where both name the same path. A receiver records its
    // call at once but waits for DOMContentLoaded to list it, since this script runs in the head
    // before the list exists. The try keeps a refused setItem from stopping the rest.
    return R"JS(
(function () {
  "use strict";
  // What the application handed to this page, newest last.
  var received = window.__tessrinReceived = [];
  function show(entry) {
    var list = document.getElementById("received");
    if (!list) { return; }
    var item = document.createElement("li");
    item.textContent = entry.name + "(" + entry.args.map(String).join(", ") + ")";
    list.appendChild(item);
  }
  function receiver(name) {
    return function () {
      var entry = { name: name, args: Array.prototype.slice.call(arguments) };
      received.push(entry);
      if (document.readyState === "loading") {
        document.addEventListener("DOMContentLoaded", function () { show(entry); });
      } else {
        show(entry);
      }
      return true;
    };
  }
  function place(path, value) {
    var parts = path.split(".");
    if (parts[0] === "window") { parts.shift(); }
    var target = window;
    for (var i = 0; i < parts.length - 1; i++) {
      var next = target[parts[i]];
      if (next === null || (typeof next !== "object" && typeof next !== "function")) {
        target[parts[i]] = {};
      }
      target = target[parts[i]];
    }
    target[parts[parts.length - 1]] = value;
  }
  var receivers = )JS" +
           literal(receivers) + R"JS(;
  var values = )JS" +
           literal(values) + R"JS(;
  var stored = )JS" +
           literal(stored) + R"JS(;
  stored.forEach(function (s) { try { window[s[0]].setItem(s[1], s[2]); } catch (e) { } });
  receivers.forEach(function (path) { place(path, receiver(path)); });
  values.forEach(function (v) {
    place(v[0], v[1] ? function () { return v[2]; } : v[2]);
  });
})();
)JS";
}

// Shows where a value is found: "#mode" for an element, "localStorage:mode" for a stored item,
// "portal.version()" for a function. Receivers have no value to show and are left out.
std::string PortalPages::ValuesTable(const Query& query) const {
    std::string rows;
    for (const auto& binding : Bindings(query)) {
        if (!binding.receivesValues) {
            const std::string where = binding.holder == Holder::Element ? "#" + binding.path
                                      : binding.holder == Holder::Storage
                                          ? binding.storage + ":" + binding.path
                                          : binding.path + (binding.isFunction ? "()" : "");
            rows += "<tr><td>" + EscapeHtml(binding.textName) + "</td><td><code>" + EscapeHtml(where) +
                    "</code></td><td><code>" + EscapeHtml(binding.value) + "</code></td></tr>\n";
        }
    }
    if (rows.empty()) {
        return "<p>No page values are configured yet.</p>\n";
    }
    return "<table>\n<tr><th>text</th><th>global</th><th>value</th></tr>\n" + rows + "</table>\n";
}

// A hidden input makes the value reachable through getElementById without changing how the page
// looks.
std::string PortalPages::HiddenElements(const Query& query) const {
    std::string html;
    for (const auto& binding : Bindings(query)) {
        if (binding.holder == Holder::Element) {
            html += "<input type=\"hidden\" id=\"" + EscapeHtml(binding.path) + "\" value=\"" +
                    EscapeHtml(binding.value) + "\">\n";
        }
    }
    return html;
}

std::string PortalPages::LinkSections(const std::vector<PortalLink>& links) const {
    // Links grouped under their heading; long groups fold away so the page stays short.
    constexpr std::size_t kFoldAfter = 8;
    std::string html;
    // A group is a run of neighbouring links, so a group name that returns after another one gets
    // a second heading. The first link matches its own group, so end lies at least one past first
    // and the loop moves on.
    for (auto first = links.begin(); first != links.end();) {
        const auto end =
            std::find_if(first, links.end(), [&](const PortalLink& l) { return l.group != first->group; });
        const auto count = static_cast<std::size_t>(end - first);
        html += "<h3>" + EscapeHtml(first->group) + "</h3>\n";
        // Eight links stay open and nine fold. The closing tags below test the same condition and
        // must change with it.
        if (count > kFoldAfter) {
            html += "<details><summary>" + std::to_string(count) + " links</summary>\n";
        }
        html += "<ul>\n";
        for (auto link = first; link != end; ++link) {
            html += "<li><a href=\"" + EscapeHtml(link->url) + "\">" + EscapeHtml(link->label) +
                    "</a> <code>" + EscapeHtml(link->url) + "</code>" +
                    (link->note.empty() ? "" : " <small>(" + EscapeHtml(link->note) + ")</small>") +
                    "</li>\n";
        }
        html += count > kFoldAfter ? "</ul>\n</details>\n" : "</ul>\n";
        first = end;
    }
    return links.empty() ? "<p>None configured yet.</p>\n" : html;
}

// Escapes the title but inserts the body as it stands, so callers must escape the texts they put
// into it. The script comes before the body, so the globals exist by the time the body is parsed.
std::string PortalPages::Document(const std::string& title, const std::string& body,
                                  const Query& query) const {
    return R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)HTML" +
           EscapeHtml(title) + R"HTML(</title>
<style>
  body { font-family: sans-serif; margin: 1.5em; color: #1d2733; background: #f4f7fa; }
  h1 { color: #0b5394; margin-bottom: 0.2em; }
  h2 { border-bottom: 1px solid #c8d3de; padding-bottom: 0.2em; }
  code { font-size: 0.85em; color: #4a5866; word-break: break-all; }
  li { margin: 0.25em 0; }
  table { border-collapse: collapse; }
  td, th { border: 1px solid #c8d3de; padding: 0.2em 0.5em; text-align: left; }
</style>
<script>)HTML" +
           PageScript(query) + R"HTML(</script>
</head>
<body>
)HTML" + HiddenElements(query) +
           body +
           R"HTML(</body>
</html>
)HTML";
}

std::string PortalPages::StartPage(const Query& query) const {
    // Escaped once for its two uses, in the text and in the form's action. "forms/submit" is
    // appended without a slash, so the base URL has to end in one.
    const std::string base = EscapeHtml(links_.BaseUrl());
    std::string scriptLink;
    for (const auto& link : links_.PageRequests()) {
        // The name must equal the group name that PortalLinks gives its scan links; without a
        // match the button is left out.
        if (link.group == "Scan requests") {
            // The order of the two escapes matters. The browser undoes the HTML escape before it
            // runs the handler, and without that escape the literal's own double quotes would end
            // the onclick attribute.
            scriptLink = "<p><button onclick=\"window.location.href = " + EscapeHtml(JsLiteral(link.url)) +
                         "\">Start a scan from a script</button></p>\n";
            break;
        }
    }
    // The script looks for the list by its id "received"; without it calls would be recorded but
    // not shown.
    const std::string body = "<h1>" + kTitle + R"HTML(</h1>
<p>This portal runs on this machine and stands in for the real portal and its back end.</p>
<p>Pages under: <code>)HTML" +
                             base +
                             R"HTML(</code></p>
<p>Every link below is a request that the app recognises; the app answers into this page.</p>
<h2>Received from the app</h2>
<ol id="received"></ol>
<h2>Page values</h2>
)HTML" + ValuesTable(query) + "<h2>Page requests</h2>\n" +
                             scriptLink + LinkSections(links_.PageRequests()) + "<h2>Test pages</h2>\n" +
                             LinkSections(links_.TestPages()) + "<h2>Pages</h2>\n" +
                             LinkSections(links_.Pages()) + "<h2>Documents</h2>\n" +
                             LinkSections(links_.Documents()) +
                             "<h2>Form</h2>\n<form method=\"post\" action=\"" + base +
                             R"HTML(forms/submit"><input name="note" value="hello from the form">
<button type="submit">Submit the form</button></form>
)HTML";
    return Document(kTitle, body, query);
}

// A path that no configured link leads to still gets a page, with a general sentence. Where
// several links share the path, their labels are joined with commas.
std::string PortalPages::Page(const std::string& path, const Query& query) const {
    std::string names;
    for (const auto& link : links_.Pages()) {
        if (links_.PathOf(link.url) == path) {
            names += (names.empty() ? "" : ", ") + link.label;
        }
    }
    const std::string title = "Portal page " + path;
    // The path is escaped here for the heading, while Document gets the raw title and escapes it
    // itself.
    const std::string body =
        "<h1>" + EscapeHtml(title) + "</h1>\n<p>" +
        (names.empty() ? std::string("A page of the local portal.")
                       : "What the app takes this page for: " + EscapeHtml(names) + ".") +
        "</p>\n" + BackLink(links_.BasePath()) +
        "<h2>Received from the app</h2>\n"
        "<ol id=\"received\"></ol>\n<h2>Page values</h2>\n" +
        ValuesTable(query);
    return Document(title, body, query);
}

// Shows the body as it was passed in, without splitting it into fields. The empty query gives the
// default page values.
std::string PortalPages::FormReceived(const std::string& path, const std::string& body) const {
    const std::string html = "<h1>Form received</h1>\n<p>The portal received a form at <code>" +
                             EscapeHtml(path) + "</code>:</p>\n<pre>" + EscapeHtml(body) + "</pre>\n" +
                             BackLink(links_.BasePath());
    return Document("Form received", html, {});
}

}  // namespace Tessrin::Tools
