#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace Tessrin::IOS {

// ASCII lower case, as the URL tests compare (ordinal, invariant).
inline std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

}  // namespace Tessrin::IOS
