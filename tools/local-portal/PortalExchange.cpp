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
  function report(entry) {
    var xhr = new XMLHttpRequest();
    xhr.open("POST", location.origin + ")JS" +
                               std::string(kReceivedPath) +
                               R"JS(");
    xhr.setRequestHeader("Content-Type", "application/json");
    xhr.send(JSON.stringify(entry));
  }
  var received = window.__tessrinReceived;
  if (received) {
    var push = received.push;
    received.push = function (entry) { report(entry); return push.call(received, entry); };
  }
  var callbackPrefix = )JS" + PortalPages::JsLiteral(callbackPrefix) +
                               R"JS(;
  var systemLink = )JS" + PortalPages::JsLiteral(systemLink) +
                               R"JS(;
  var hostile = )JS" + PortalPages::JsLiteral(kHostileValue) +
                               R"JS(;
  var steps = {
    callback: function () {
      var target = callbackPrefix + hostile;
      // The engine hands the app the URL as it parses it; that is what should come back.
      report({ name: "expected", args: [new URL(target).href.toLowerCase()] });
      location.href = target;
    },
    form: function () { var form = document.querySelector("form"); if (form) { form.submit(); } },
    system: function () { if (systemLink) { location.href = systemLink; } },
    confirm: function () { report({ name: "confirm", args: [window.confirm("Send the answer to the portal?")] }); },
    fetch: function () {
      var xhr = new XMLHttpRequest();
      xhr.open("POST", location.origin + location.pathname.replace(/[^/]*$/, "") + "api/echo");
      xhr.onload = function () { report({ name: "fetch", args: [xhr.responseText] }); };
      xhr.send("echo from a script");
    }
  };
  var step = new URLSearchParams(location.search).get("exchange");
  if (step && steps[step]) {
    window.addEventListener("load", function () { setTimeout(steps[step], 200); });
  }
})();
</script>
)JS";
    return html.substr(0, end) + script + html.substr(end);
}

}  // namespace Tessrin::Tools
