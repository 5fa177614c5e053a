#include "platform/foundation/Base64.h"

#include <glib.h>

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

// GLib's decoder skips whatever is not in the alphabet and reads '=' anywhere, so the shape is
// checked first.
bool IsCanonical(std::string_view text) {
    if (text.size() % 4 != 0) {
        return false;
    }
    const std::size_t padding = text.size() - std::min(text.size(), text.find_last_not_of('=') + 1);
    if (padding > 2) {
        return false;
    }
    const auto body = text.substr(0, text.size() - padding);
    if (!std::all_of(body.begin(), body.end(), IsAlphabet)) {
        return false;
    }
    // The bits the padding leaves unused must be zero, or two texts would give the same bytes.
    const int unusedBits = padding == 1 ? 0x3 : padding == 2 ? 0xF : 0;
    if (unusedBits != 0 && (ValueOf(body.back()) & unusedBits) != 0) {
        return false;
    }
    return true;
}

}  // namespace

std::string Base64::Encode(std::string_view bytes) {
    // The room GLib asks for without line breaks; the result is cut to what was written.
    std::string text((bytes.size() / 3 + 1) * 4 + 4, '\0');
    gint state = 0;
    gint save = 0;
    std::size_t length = g_base64_encode_step(reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
                                              FALSE, text.data(), &state, &save);
    length += g_base64_encode_close(FALSE, text.data() + length, &state, &save);
    text.resize(length);
    return text;
}

std::string Base64::Encode(const std::vector<std::uint8_t>& bytes) {
    return Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<std::uint8_t>> Base64::Decode(std::string_view text) {
    if (!IsCanonical(text)) {
        return std::nullopt;
    }
    // The room GLib asks for; padding makes the result shorter.
    std::vector<std::uint8_t> bytes(3 * (text.size() / 4) + 3);
    gint state = 0;
    guint save = 0;
    bytes.resize(g_base64_decode_step(text.data(), text.size(), bytes.data(), &state, &save));
    return bytes;
}

}  // namespace Platform
