#pragma once

#include <string>

namespace Tessrin::Tools {

// Drives a portal page the way a user would, for scripts/run and the end-to-end tests: a page opened
// with ?exchange=<step> runs that step once it has loaded, and everything the app hands to the page is
// posted back to the portal (GET /__received lists it; DELETE clears it). Steps with an end load
// ?exchanged=<step> when they are over.
//   callback  navigates to the page-callback URL carrying kHostileValue percent-encoded in its query;
//             reports "expected" (the URL as the engine parses it, lower-cased) and, once the app has
//             answered, "callback" with [answer equals expected, value decoded from the answer]
//   callback-window  as callback, and the page's callback then opens the end as a new window
//   form      submits the page's form
//   system    follows the first system link (mailto:), then ends
//   confirm   asks a confirm panel, reports the answer, then ends
//   fetch     makes a script-driven request to the portal's echo endpoint
class PortalExchange {
public:
    static constexpr const char* kReceivedPath = "/__received";
    // Quotes, a backslash, line breaks, U+2028 and a closing script tag.
    static constexpr const char* kHostileValue = "q'\"\\ \n\r\xE2\x80\xA8</script><b>x</b>";

    // The page with the exchange script placed before its closing body tag.
    static std::string Inject(const std::string& html, const std::string& callbackPrefix,
                              const std::string& systemLink);
};

}  // namespace Tessrin::Tools
