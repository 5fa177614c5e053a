#pragma once

#include <bitset>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {

// A set of ASCII characters left as they are by percent-encoding; every other byte is encoded.
class AllowedCharacters {
public:
    AllowedCharacters() = default;
    explicit AllowedCharacters(std::string_view characters) { Add(characters); }

    // The platform's sets for the parts of a URL.
    static AllowedCharacters UrlQuery();
    static AllowedCharacters UrlFragment();
    static AllowedCharacters UrlHost();
    static AllowedCharacters UrlPath();

    AllowedCharacters& Add(std::string_view characters);
    AllowedCharacters& Union(const AllowedCharacters& other);
    bool Contains(unsigned char c) const { return c < 128 && set_.test(c); }

private:
    std::bitset<128> set_;
};

// Encodes every byte outside the allowed set as %XX (upper-case hex), UTF-8 bytes one by one.
std::string AddPercentEncoding(std::string_view text, const AllowedCharacters& allowed);

// Decodes every %XX; nothing for a "%" that starts no escape or an escaped NUL.
std::optional<std::string> RemovePercentEncoding(std::string_view text);

}  // namespace Platform
