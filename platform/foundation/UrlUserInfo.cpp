#include "platform/foundation/UrlUserInfo.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/foundation/TextUtil.h"

namespace Platform {
namespace {

// The schemes whose URLs the engine reads with or without the slashes after the colon.
constexpr std::array<std::string_view, 5> kSpecialSchemes{"http", "https", "ws", "wss", "ftp"};
constexpr std::string_view kAuthorityEnd = "/\\?#\"'<> \t\r\n\f\v";

bool IsAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsSchemeCharacter(char c) {
    return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Where the scheme before the colon at `colon` starts; npos when no scheme stands there.
std::size_t SchemeStart(std::string_view text, std::size_t colon) {
    std::size_t start = colon;
    while (start > 0 && IsSchemeCharacter(text[start - 1])) {
        --start;
    }
    while (start < colon && !IsAlpha(text[start])) {
        ++start;
    }
    return start < colon ? start : std::string_view::npos;
}

bool IsSpecial(std::string_view scheme) {
    const std::string lower = TextUtil::ToLowerAscii(scheme);
    return std::find(kSpecialSchemes.begin(), kSpecialSchemes.end(), lower) != kSpecialSchemes.end();
}

// Where the authority after the colon at `colon` starts; npos when the URL has none.
std::size_t AuthorityStart(std::string_view text, std::size_t colon) {
    const std::size_t scheme = SchemeStart(text, colon);
    if (scheme == std::string_view::npos) {
        return std::string_view::npos;
    }
    const bool special = IsSpecial(text.substr(scheme, colon - scheme));
    std::size_t at = colon + 1;
    if (!special) {
        return text.substr(at).starts_with("//") ? at + 2 : std::string_view::npos;
    }
    while (at < text.size() && (text[at] == '/' || text[at] == '\\')) {
        ++at;
    }
    return at;
}

// Every URL's user information ([start, end) before its last "@") replaced by `replacement`, the "@"
// kept or dropped with it.
std::string Rewrite(std::string_view text, std::string_view replacement, bool keepAt) {
    std::string rewritten;
    std::size_t copied = 0;
    std::size_t from = 0;
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', from)) {
        from = colon + 1;
        const std::size_t start = AuthorityStart(text, colon);
        if (start == std::string_view::npos) {
            continue;
        }
        const std::size_t end = std::min(text.find_first_of(kAuthorityEnd, start), text.size());
        const std::size_t at = text.substr(start, end - start).rfind('@');
        from = std::max(from, end);
        if (at == std::string_view::npos) {
            continue;
        }
        rewritten.append(text.substr(copied, start - copied)).append(replacement);
        copied = start + at + (keepAt ? 0 : 1);
    }
    return rewritten.append(text.substr(copied));
}

}  // namespace

std::string UrlUserInfo::ForLog(std::string_view text) {
    return Rewrite(text, kMask, true);
}

std::string UrlUserInfo::Removed(std::string_view url) {
    return Rewrite(url, "", false);
}

}  // namespace Platform
