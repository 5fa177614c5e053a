#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::TextUtil {

// ASCII case only, whatever the process locale: configured markers and URLs compare byte by byte.
std::string ToLowerAscii(std::string_view text);
// Full Unicode lower case of user text (names, addresses), the same whatever the process locale.
// Text that is not valid UTF-8 is no text to map: only its ASCII letters are lowered, every byte kept.
std::string ToLowerText(std::string_view text);

bool Contains(std::string_view text, std::string_view part);

// Every piece between separators, empty pieces included; an empty separator leaves the text whole.
std::vector<std::string> Split(std::string_view text, std::string_view separator);

// Replaces every occurrence, left to right, without rescanning replaced text; an empty `from` changes
// nothing.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to);

// A URL without its query and fragment, for logs: they may carry values meant for the site only.
std::string WithoutQuery(std::string_view url);

// Without leading and trailing spaces, tabs and line breaks.
std::string Trim(std::string_view text);

// Decodes the UTF-8 sequence at pos and moves past it; an invalid, overlong or surrogate sequence gives
// nothing and moves one byte on.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos);
bool IsValidUtf8(std::string_view text);

// Lengths and cuts in characters (code points) of UTF-8 text; a byte that starts no valid sequence
// counts as one character.
std::size_t CountCharacters(std::string_view text);
// Up to count characters, from the character at index start.
std::string_view SliceCharacters(std::string_view text, std::size_t start, std::size_t count);

}  // namespace Platform::TextUtil
