/*
 * Writes and reads %XX escapes, with a 128-bit set saying which ASCII characters stay as they are.
 * The URL sets start from the alphanumerics and chain Add() for the marks each part allows.
 * Encoding asks the set about one byte at a time; decoding is left to GLib and uses no set.
 */
#include "platform/foundation/PercentEncoding.h"

#include <glib.h>

#include <memory>

namespace Platform {
namespace {

constexpr std::string_view kAlphanumerics = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// RFC 3986 unreserved marks and sub-delimiters, which every URL part allows.
constexpr std::string_view kCommon = "-._~!$&'()*+,;=";

}  // namespace

AllowedCharacters& AllowedCharacters::Add(std::string_view characters) {
    for (const char c : characters) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 128 up are skipped, so a set cannot let part of a multi-byte character
        // through, and bitset::set never gets an index it would throw on.
        if (byte < 128) {
            set_.set(byte);
        }
    }
    return *this;
}

AllowedCharacters& AllowedCharacters::Union(const AllowedCharacters& other) {
    set_ |= other.set_;
    return *this;
}

// None of the four URL sets holds "%", so text that is already escaped is escaped again: "%20"
// becomes "%2520".
AllowedCharacters AllowedCharacters::UrlQuery() {
    return AllowedCharacters(kAlphanumerics).Add(kCommon).Add(":@/?");
}
AllowedCharacters AllowedCharacters::UrlFragment() {
    return AllowedCharacters(kAlphanumerics).Add(kCommon).Add(":@/?");
}
AllowedCharacters AllowedCharacters::UrlHost() {
    return AllowedCharacters(kAlphanumerics).Add(kCommon).Add(":[]");
}
AllowedCharacters AllowedCharacters::UrlPath() {
    return AllowedCharacters(kAlphanumerics).Add(kCommon).Add(":@/");
}

std::string AddPercentEncoding(std::string_view text, const AllowedCharacters& allowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (allowed.Contains(byte)) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // The high four bits come first: byte 0xE9 gives "E" and then "9".
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

std::optional<std::string> RemovePercentEncoding(std::string_view text) {
    const std::string escaped(text);
    // GLib allocates the decoded text, so it must be released with g_free rather than delete.
    const std::unique_ptr<char, decltype(&g_free)> decoded(
        g_uri_unescape_segment(escaped.data(), escaped.data() + escaped.size(), nullptr), &g_free);
    if (!decoded) {
        return std::nullopt;
    }
    return std::string(decoded.get());
}

}  // namespace Platform
