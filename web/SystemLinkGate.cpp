#include "web/SystemLinkGate.h"

#include <algorithm>
#include <optional>

#include "platform/core/Console.h"
#include "platform/foundation/TextUtil.h"
#include "platform/foundation/Uri.h"
#include "platform/ui/Application.h"

namespace Tessrin::IOS {
namespace {

constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};

std::optional<Platform::Uri> Read(const std::string& url) noexcept {
    try {
        return Platform::Uri(url);
    } catch (...) {
        return std::nullopt;
    }
}

bool IsListed(const std::string& scheme) {
    const std::string lower = Platform::TextUtil::ToLowerAscii(scheme);
    return std::find(kSchemes.begin(), kSchemes.end(), lower) != kSchemes.end();
}

// The settings page's own text is a scheme alone, not a URL the app reads.
bool Passes(const std::string& url, const std::optional<Platform::Uri>& uri) noexcept {
    return url == Platform::Application::kOpenSettingsUrlString || (uri && IsListed(uri->Scheme()));
}

std::string Refusal(const std::optional<Platform::Uri>& uri) {
    if (!uri) {
        return "the app cannot read the link";
    }
    const std::string origin =
        uri->Host().empty() ? uri->Scheme() + ":" : uri->Scheme() + "://" + uri->Host();
    return "the app does not hand on " + uri->Scheme() + " links (" + origin + ")";
}

}  // namespace

const std::array<std::string_view, 4>& SystemLinkGate::Schemes() {
    return kSchemes;
}

bool SystemLinkGate::Allows(const std::string& url) noexcept {
    return Passes(url, Read(url));
}

bool SystemLinkGate::Open(const std::string& url) {
    const auto uri = Read(url);
    if (!Passes(url, uri)) {
        Platform::Console::WriteLine(kRefusedPrefix + Refusal(uri));
        return false;
    }
    return Platform::Application::Shared().OpenUrl(url);
}

}  // namespace Tessrin::IOS
