// Which cookies of the shared session go with a document transfer.
#include "web/CookieSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

constexpr double kNow = 1'800'000'000;

Platform::Cookie Make(std::string domain, std::string path = "/", bool secure = false,
                      std::optional<double> expires = std::nullopt) {
    return {"sid", "v", std::move(domain), std::move(path), secure, false, expires};
}

struct Case {
    const char* what;
    Platform::Cookie cookie;
    std::string url;
    bool applies;
};

TEST(CookieSelectionTest, DomainPathSecureAndExpiry) {
    const Case cases[] = {
        {"host-only cookie on its host", Make("portal.example"), "https://portal.example/doc.pdf", true},
        {"host match ignores case", Make("Portal.Example"), "https://PORTAL.example/doc.pdf", true},
        {"host-only cookie not on a subdomain", Make("portal.example"), "https://a.portal.example/x", false},
        {"domain cookie on the domain", Make(".portal.example"), "https://portal.example/x", true},
        {"domain cookie on a subdomain", Make(".portal.example"), "https://files.portal.example/x", true},
        {"domain cookie not on a look-alike", Make(".portal.example"), "https://evilportal.example/x", false},
        {"other host", Make("portal.example"), "https://files.example/doc.pdf", false},
        {"host as a suffix of another", Make("example"), "https://portal.example/x", false},
        {"address: exact only", Make("127.0.0.1"), "http://127.0.0.1:18080/portal/doc.pdf", true},
        {"address: never a suffix", Make(".0.0.1"), "http://127.0.0.1/x", false},
        // The engine keeps an IPv6 host without the brackets its URL has.
        {"IPv6 address as the engine keeps it", Make("::1"), "http://[::1]:18080/portal/doc.pdf", true},
        {"IPv6 address with brackets", Make("[::1]"), "http://[::1]/doc.pdf", true},
        {"IPv6 address in upper case", Make("FE80::1"), "http://[fe80::1]/doc.pdf", true},
        {"other IPv6 address", Make("::1"), "http://[::2]/doc.pdf", false},
        {"IPv6 address never a suffix", Make(".::1"), "http://[0::1]/doc.pdf", false},
        {"path prefix on a boundary", Make("p.example", "/portal"), "https://p.example/portal/doc.pdf", true},
        {"path equal", Make("p.example", "/portal"), "https://p.example/portal", true},
        {"path prefix not on a boundary", Make("p.example", "/portal"), "https://p.example/portalx/doc",
         false},
        {"path with trailing slash", Make("p.example", "/portal/"), "https://p.example/portal/doc", true},
        {"other path", Make("p.example", "/admin"), "https://p.example/portal/doc", false},
        {"secure cookie over https", Make("p.example", "/", true), "https://p.example/doc", true},
        {"secure cookie never over http", Make("p.example", "/", true), "http://p.example/doc", false},
        {"expired", Make("p.example", "/", false, kNow - 1), "https://p.example/doc", false},
        {"expiring this very moment", Make("p.example", "/", false, kNow), "https://p.example/doc", false},
        {"not yet expired", Make("p.example", "/", false, kNow + 60), "https://p.example/doc", true},
        {"no cookies for file URLs", Make("p.example"), "file:///tmp/p.example/doc", false},
        {"no cookies for an unparsable URL", Make("p.example"), "not a url", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CookieSelection::AppliesTo(c.cookie, c.url, kNow), c.applies) << c.what;
    }
}

TEST(CookieSelectionTest, HeaderTextKeepsOrderAndLeavesOutOtherSitesAndUnsafeValues) {
    const std::vector<Platform::Cookie> cookies = {
        {"a", "1", "127.0.0.1", "/", false, false, std::nullopt},
        {"tracker", "x", "ads.example", "/", false, false, std::nullopt},
        {"b", "2", "127.0.0.1", "/portal", false, false, std::nullopt},
        {"evil", "1\r\nX-Injected: yes", "127.0.0.1", "/", false, false, std::nullopt},
        {"pair", "1; admin=1", "127.0.0.1", "/", false, false, std::nullopt},
        {"", "nameless", "127.0.0.1", "/", false, false, std::nullopt},
    };
    const std::string text =
        CookieSelection::HeaderText(cookies, "http://127.0.0.1:18080/portal/d.pdf", kNow);
    EXPECT_EQ(text, "a" + Texts::CookieNameValueSeparator + "1" + Texts::CookiePairSeparator + "b" +
                        Texts::CookieNameValueSeparator + "2" + Texts::CookiePairSeparator);
    EXPECT_EQ(CookieSelection::HeaderText(cookies, "https://elsewhere.example/d.pdf", kNow), "");
}

}  // namespace
}  // namespace Tessrin::IOS
