/*
 * Text helpers, some working on bytes and others on UTF-8 code points. The second group rests on
 * DecodeUtf8(), which moves pos on by at least one byte whatever it finds, so the loops in
 * IsValidUtf8(), CountCharacters() and SliceCharacters() end on malformed input too.
 */
#include "platform/foundation/TextUtil.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Platform::TextUtil {
namespace {

constexpr std::string_view kSpace = " \t\r\n";

}  // namespace

std::string WithoutQuery(std::string_view url) {
    // With neither mark find_first_of gives npos and the whole text is kept; otherwise the earlier
    // one cuts, so "a#b?c" gives "a".
    return std::string(url.substr(0, url.find_first_of("?#")));
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

std::string ToLowerText(std::string_view text) {
    // ICU takes lengths of 32 bits.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
        !IsValidUtf8(text)) {
        return ToLowerAscii(text);
    }
    std::string lower;
    // The root locale has no rules of a single language: "I" becomes "i", where Turkish rules
    // would give a dotless one.
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lower);
    return lower;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
    if (separator.empty()) {
        return {std::string(text)};
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        parts.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // What follows the last separator is a piece even when empty: "a," gives "a" and "", and an
    // empty text gives one empty piece.
    parts.emplace_back(text.substr(start));
    return parts;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) {
        return;
    }
    // The search goes on behind the inserted text; replacing "%" with "%25" would otherwise find
    // its own "%" forever.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    // A non-space character exists by now, so find_last_not_of cannot give npos. For " ab " first
    // is 1 and last is 2, so 2 characters are kept.
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

// pos must be below text.size(), because the lead byte is read without a check.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t code = 0;
    // The smallest code point that needs the sequence's length. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return std::nullopt;
    }
    if (pos + length > text.size()) {
        ++pos;
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is read again as
            // a lead: E2 41 42 gives one failure, then "A" and "B".
            ++pos;
            return std::nullopt;
        }
        // Each following byte adds six bits: for E2 82 AC the code goes from 0x2 to 0x82 to
        // 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Four bytes can carry values up to 0x1FFFFF, so the Unicode limit needs its own test.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return std::nullopt;
    }
    pos += length;
    return code;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!DecodeUtf8(text, pos)) {
            return false;
        }
    }
    return true;
}

std::size_t CountCharacters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        // The result is dropped on purpose; only the step of pos matters, and a failed step counts
        // as one.
        DecodeUtf8(text, pos);
    }
    return count;
}

std::string_view SliceCharacters(std::string_view text, std::size_t start, std::size_t count) {
    std::size_t pos = 0;
    for (std::size_t skipped = 0; skipped < start && pos < text.size(); ++skipped) {
        DecodeUtf8(text, pos);
    }
    const std::size_t begin = pos;
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
        DecodeUtf8(text, pos);
    }
    // The view points into the caller's text and must not outlive it. A start past the end leaves
    // pos at text.size(), where substr gives an empty view instead of throwing.
    return text.substr(begin, pos - begin);
}

}  // namespace Platform::TextUtil
