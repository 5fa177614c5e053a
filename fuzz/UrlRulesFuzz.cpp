// The URL rules on any link a page can ask for: ClassifyLink, the page tests and the gate to the
// system's handlers, with the portal's base URL after a newline in the input. The log form of the text
// keeps no user information to mask a second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/core/Error.h"
#include "platform/foundation/UrlUserInfo.h"
#include "platform/ui/Application.h"
#include "web/SystemLinkGate.h"
#include "web/UrlRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Tessrin::IOS::UrlRules;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string url(input.substr(0, newline));
    const std::string_view base = newline == std::string_view::npos ? "" : input.substr(newline + 1);

    bool indicator = true;
    try {
        const int code = UrlRules::ClassifyLink(url, indicator);
        if (code < UrlRules::kReturnUrl || code > UrlRules::kHandledInApp ||
            indicator != (code != UrlRules::kOpenInSystem) || !UrlRules::IsReadable(url)) {
            std::abort();
        }
    } catch (const Platform::Error&) {
        // Not an absolute URI: refused before any rule.
    }
    // What the gate lets through, the app reads; the settings page's own text is a scheme alone.
    if (Tessrin::IOS::SystemLinkGate::Allows(url) && !UrlRules::IsReadable(url) &&
        url != Platform::Application::kOpenSettingsUrlString) {
        std::abort();
    }
    const std::string logged = Platform::UrlUserInfo::ForLog(input);
    if (Platform::UrlUserInfo::ForLog(logged) != logged) {
        std::abort();
    }
    UrlRules::IsPagePathA(url);
    UrlRules::IsPagePathB(url);
    UrlRules::IsPageUrlC(url, base);
    UrlRules::IsPageUrlD(url, base);
    UrlRules::HasPageA(url, base);
    UrlRules::HasPageE(url, base);
    UrlRules::HasPageFOrB(url, base);
    UrlRules::HasPageG(url, base);
    UrlRules::ValueForMarkers(url);
    UrlRules::ValueForHost(url);
    UrlRules::StartPageUrl(base);
    return 0;
}
