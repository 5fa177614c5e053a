#include "platform/foundation/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace Platform {
namespace {

bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : 63;
}

// EVP_DecodeBlock skips blanks and accepts '=' anywhere, so the shape is checked first.
std::optional<std::size_t> PaddingOf(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    if (padding > 2) {
        return std::nullopt;
    }
    const auto body = text.substr(0, text.size() - padding);
    if (!std::all_of(body.begin(), body.end(), IsAlphabet)) {
        return std::nullopt;
    }
    // The bits the padding leaves unused must be zero, or two texts would give the same bytes.
    const int unusedBits = padding == 1 ? 0x3 : padding == 2 ? 0xF : 0;
    if (unusedBits != 0 && (ValueOf(body.back()) & unusedBits) != 0) {
        return std::nullopt;
    }
    return padding;
}

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string Base64::Encode(const std::vector<std::uint8_t>& bytes) {
    return Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
    const auto padding = PaddingOf(text);
    if (!padding) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(3 * (text.size() / 4));
    if (text.empty()) {
        return bytes;
    }
    const int length = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0 || static_cast<std::size_t>(length) < *padding) {
        return std::nullopt;
    }
    bytes.resize(static_cast<std::size_t>(length) - *padding);
    return bytes;
}

}  // namespace Platform
