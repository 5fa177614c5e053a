#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// Standard Base64 with padding (RFC 4648, no line breaks).
class Base64 {
public:
    static std::string Encode(const std::vector<std::uint8_t>& bytes);
    static std::string Encode(std::string_view bytes);

    // Nothing for text that is not canonical padded Base64 (wrong length, foreign characters,
    // misplaced padding); the empty text decodes to no bytes.
    static std::optional<std::vector<std::uint8_t>> Decode(std::string_view text);
};

}  // namespace Platform
