#include "scanning/Gs1ElementStrings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace Tessrin::IOS {
namespace {

// The GS1 table of element strings with a predefined length: the first two digits of the application
// identifier, and the length of identifier and data together. All of them are digits only.
constexpr std::array<std::pair<std::string_view, std::size_t>, 22> kPredefinedLengths = {{
    {"00", 20}, {"01", 16}, {"02", 16}, {"03", 16}, {"04", 18}, {"11", 8},  {"12", 8}, {"13", 8},
    {"14", 8},  {"15", 8},  {"16", 8},  {"17", 8},  {"18", 8},  {"19", 8},  {"20", 4}, {"31", 10},
    {"32", 10}, {"33", 10}, {"34", 10}, {"35", 10}, {"36", 10}, {"41", 16},
}};
constexpr std::size_t kIdentifierHead = 2;

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Element strings start with an application identifier, which begins with two digits.
bool StartsAnElement(std::string_view text) {
    return text.size() > kIdentifierHead && AllDigits(text.substr(0, kIdentifierHead));
}

std::optional<std::size_t> PredefinedLength(std::string_view element) {
    const auto head = element.substr(0, kIdentifierHead);
    for (const auto& [identifier, length] : kPredefinedLengths) {
        if (head == identifier) {
            return length;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> Gs1ElementStrings::Split(std::string_view piece) {
    const std::vector<std::string> whole = {std::string(piece)};
    if (!StartsAnElement(piece)) {
        return whole;
    }
    std::vector<std::string> elements;
    std::string_view rest = piece;
    while (!rest.empty()) {
        if (!StartsAnElement(rest)) {
            return whole;
        }
        const auto length = PredefinedLength(rest);
        if (!length) {
            // An element of variable length runs to the end of the piece.
            elements.emplace_back(rest);
            break;
        }
        if (rest.size() < *length || !AllDigits(rest.substr(0, *length))) {
            return whole;
        }
        elements.emplace_back(rest.substr(0, *length));
        rest.remove_prefix(*length);
    }
    return elements;
}

}  // namespace Tessrin::IOS
