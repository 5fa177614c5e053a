#pragma once

#include <string>
#include <vector>

#include "platform/web/Cookie.h"

namespace Tessrin::IOS {

// Which of the web views' cookies go with a transfer, under the standard cookie rules, and the Cookie
// header text they make. Both download flows (the container's and the secondary browser's) use it.
class CookieSelection {
public:
    CookieSelection() = delete;

    // The cookie belongs to the URL: its domain matches the host (a domain starting with "." also
    // matches the host's subdomains, one without only the host itself), its path is a prefix of the
    // URL's path on a "/" boundary, a secure cookie only goes over https, and it has not expired.
    // Only http and https URLs get cookies. `now` is in seconds since the epoch.
    static bool AppliesTo(const Platform::Cookie& cookie, const std::string& url, double now);

    // Name, CookieNameValueSeparator, value, CookiePairSeparator for each cookie that applies, in the
    // given order. A cookie whose name or value could end the header or start another pair is left out.
    static std::string HeaderText(const std::vector<Platform::Cookie>& cookies, const std::string& url,
                                  double now);
    static std::string HeaderText(const std::vector<Platform::Cookie>& cookies, const std::string& url);
};

}  // namespace Tessrin::IOS
