#include "web/CookieSelection.h"

#include <chrono>

#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {

namespace {

using Platform::TextUtil::ToLowerAscii;

bool IsIpAddress(const std::string& host) {
    return host.find(':') != std::string::npos || host.find_first_not_of("0123456789.") == std::string::npos;
}

// An IPv6 address without the brackets a URL puts around it: the engine keeps "::1" as the domain of
// a cookie that a URL names "[::1]".
std::string WithoutBrackets(const std::string& host) {
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2);
    }
    return host;
}

bool DomainMatches(const std::string& cookieDomain, const std::string& urlHost) {
    std::string domain = WithoutBrackets(ToLowerAscii(cookieDomain));
    const std::string host = WithoutBrackets(urlHost);
    if (domain.empty()) {
        return false;
    }
    if (domain.front() != '.') {
        return domain == host;
    }
    domain.erase(0, 1);
    if (domain == host) {
        return true;
    }
    // Subdomains only of a name, never of an address.
    return !IsIpAddress(host) && host.size() > domain.size() + 1 && host.ends_with("." + domain);
}

bool PathMatches(const std::string& cookiePath, const std::string& requestPath) {
    const std::string path = cookiePath.empty() ? "/" : cookiePath;
    const std::string request = requestPath.empty() ? "/" : requestPath;
    if (!request.starts_with(path)) {
        return false;
    }
    return request.size() == path.size() || path.back() == '/' || request[path.size()] == '/';
}

// Characters that would end the header, start another pair or another header line.
bool IsHeaderSafe(const std::string& text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F || c == ';' || c == ',') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool CookieSelection::AppliesTo(const Platform::Cookie& cookie, const std::string& url, double now) {
    try {
        const Platform::Uri uri(url);
        const std::string scheme = ToLowerAscii(uri.Scheme());
        if (scheme != "http" && scheme != "https") {
            return false;
        }
        if (cookie.secure && scheme != "https") {
            return false;
        }
        if (cookie.expires && *cookie.expires <= now) {
            return false;
        }
        return DomainMatches(cookie.domain, ToLowerAscii(uri.Host())) &&
               PathMatches(cookie.path, uri.AbsolutePath());
    } catch (...) {
        return false;
    }
}

std::string CookieSelection::HeaderText(const std::vector<Platform::Cookie>& cookies, const std::string& url,
                                        double now) {
    std::string text = Texts::BlankText;
    for (const auto& cookie : cookies) {
        if (cookie.name.empty() || !IsHeaderSafe(cookie.name) || cookie.name.find('=') != std::string::npos ||
            !IsHeaderSafe(cookie.value) || !AppliesTo(cookie, url, now)) {
            continue;
        }
        text += cookie.name + Texts::CookieNameValueSeparator + cookie.value + Texts::CookiePairSeparator;
    }
    return text;
}

std::string CookieSelection::HeaderText(const std::vector<Platform::Cookie>& cookies,
                                        const std::string& url) {
    const auto now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return HeaderText(cookies, url, now);
}

}  // namespace Tessrin::IOS
