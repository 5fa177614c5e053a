// Percent-encoding: the first byte picks the allowed set (the app's own adds "%"), the rest is the
// text. Every byte outside the set becomes one %XX escape; without "%" in the set, decoding the
// result gives the text back, and so does the platform's decoder unless the text holds a NUL, which it
// refuses. Any text at all goes through the decoder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PercentEncoding.h"
#include "resources/Texts.h"

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

Platform::AllowedCharacters Chosen(std::uint8_t choice) {
    using Platform::AllowedCharacters;
    AllowedCharacters allowed;
    if ((choice & 1) != 0) {
        allowed.Union(AllowedCharacters::UrlQuery());
    }
    if ((choice & 2) != 0) {
        allowed.Union(AllowedCharacters::UrlFragment());
    }
    if ((choice & 4) != 0) {
        allowed.Union(AllowedCharacters::UrlHost());
    }
    if ((choice & 8) != 0) {
        allowed.Union(AllowedCharacters::UrlPath());
    }
    if ((choice & 16) != 0) {
        allowed.Add(Tessrin::IOS::Texts::ExtraAllowedCharacters);
    }
    return allowed;
}

std::string Decode(const std::string& encoded) {
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size() || HexValue(encoded[i + 1]) < 0 || HexValue(encoded[i + 2]) < 0) {
            std::abort();
        }
        decoded += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
        i += 2;
    }
    return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto allowed = Chosen(data[0]);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string encoded = Platform::AddPercentEncoding(text, allowed);
    std::size_t escaped = 0;
    for (const char c : text) {
        escaped += allowed.Contains(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    if (encoded.size() != text.size() + 2 * escaped) {
        std::abort();
    }
    if (!allowed.Contains('%') && Decode(encoded) != text) {
        std::abort();
    }
    const auto decoded = Platform::RemovePercentEncoding(encoded);
    if (!allowed.Contains('%') &&
        decoded != (text.find('\0') == std::string_view::npos ? std::optional<std::string>(std::string(text))
                                                              : std::nullopt)) {
        std::abort();
    }
    Platform::RemovePercentEncoding(text);
    return 0;
}
