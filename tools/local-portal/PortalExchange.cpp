#include "tools/local-portal/PortalExchange.h"

#include "tools/local-portal/PortalPages.h"

namespace Tessrin::Tools {

std::string PortalExchange::Inject(const std::string& html, const std::string& callbackPrefix,
                                   const std::string& systemLink) {
    const auto end = html.rfind("</body>");
    if (end == std::string::npos) {
        return html;
    }
    const std::string script = R"JS(<script>
(function () {
  "use strict";
  // A beacon still goes out when the page moves on right after it.
  function report(entry) {
    var body = new Blob([JSON.stringify(entry)], { type: "application/json" });
    navigator.sendBeacon(location.origin + ")JS" +
                               std::string(kReceivedPath) + R"JS(", body);
  }
  var step = new URLSearchParams(location.search).get("exchange");
  // Once a step is over the page moves on to ?exchanged=<step>, so a run can wait for that address.
  function finished() {
    return location.pathname + "?exchanged=" + encodeURIComponent(step);
  }
  function finish() {
    location.href = finished();
  }
  var expected = null;
  var received = window.__tessrinReceived;
  if (received) {
    var push = received.push;
    received.push = function (entry) {
      report(entry);
      if (expected !== null && typeof entry.args[0] === "string") {
        // The value rides percent-encoded in the query, where the engine leaves it alone.
        var text = entry.args[0];
        var at = text.indexOf("?value=");
        report({ name: "callback", args: [text === expected,
                                          at < 0 ? null : decodeURIComponent(text.substring(at + 7))] });
        expected = null;
        if (step === "callback-window") {
          // Right in the callback, which the engine allows only as the user's own action.
          window.open(finished());
        } else {
          setTimeout(finish, 300);
        }
      }
      return push.call(received, entry);
    };
  }
  var callbackPrefix = )JS" + PortalPages::JsLiteral(callbackPrefix) +
                               R"JS(;
  var systemLink = )JS" + PortalPages::JsLiteral(systemLink) +
                               R"JS(;
  var hostile = )JS" + PortalPages::JsLiteral(kHostileValue) +
                               R"JS(;
  var steps = {
    callback: function () {
      // Quotes and a backslash in the path, which the engine keeps as they are, and the whole value
      // in the query. The app hands back the URL as the engine parsed it, lower-cased.
      var target = callbackPrefix + "q'\\?value=" + encodeURIComponent(hostile);
      expected = new URL(target).href.toLowerCase();
      report({ name: "expected", args: [expected] });
      location.href = target;
    },
    "callback-window": function () { steps.callback(); },
    form: function () { var form = document.querySelector("form"); if (form) { form.submit(); } },
    system: function () {
      if (systemLink) {
        location.href = systemLink;
        setTimeout(finish, 1000);
      }
    },
    confirm: function () {
      report({ name: "confirm", args: [window.confirm("Send the answer to the portal?")] });
      setTimeout(finish, 300);
    },
    fetch: function () {
      var xhr = new XMLHttpRequest();
      xhr.open("POST", location.origin + location.pathname.replace(/[^/]*$/, "") + "api/echo");
      xhr.onload = function () { report({ name: "fetch", args: [xhr.responseText] }); };
      xhr.send("echo from a script");
    }
  };
  if (step && steps[step]) {
    window.addEventListener("load", function () { setTimeout(steps[step], 200); });
  }
})();
</script>
)JS";
    return html.substr(0, end) + script + html.substr(end);
}

}  // namespace Tessrin::Tools
