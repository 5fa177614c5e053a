#include "services/UpdateCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <vector>

#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.push_back(text);
        return parts;
    }
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        if (at == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<bool> ParseFlag(std::string field) {
    std::transform(field.begin(), field.end(), field.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ReplaceAll(field, Texts::FlagAliasText, Texts::FlagAliasReplacement);
    ReplaceAll(field, Texts::KitScannerType, Texts::FlagAliasReplacement2);
    field = Trim(field);
    if (field == "true") {
        return true;
    }
    if (field == "false") {
        return false;
    }
    return std::nullopt;
}

std::optional<std::int32_t> ParseComponent(const std::string& text) {
    const std::string trimmed = Trim(text);
    std::int32_t value = 0;
    const auto* end = trimmed.data() + trimmed.size();
    const auto [ptr, ec] = std::from_chars(trimmed.data(), end, value);
    if (trimmed.empty() || ec != std::errc() || ptr != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Major, minor and patch (0 when absent), each a whole number.
std::optional<std::array<std::int32_t, 3>> ParseVersion(const std::string& text) {
    const auto parts = Split(text, Texts::VersionComponentSeparator);
    if (parts.size() < 2) {
        return std::nullopt;
    }
    std::array<std::int32_t, 3> version{0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < parts.size(); ++i) {
        const auto component = ParseComponent(parts[i]);
        if (!component) {
            return std::nullopt;
        }
        version[i] = *component;
    }
    return version;
}

}  // namespace

UpdateCheck& UpdateCheck::Instance() {
    static UpdateCheck instance;
    return instance;
}

std::int32_t UpdateCheck::GetUpdateMode(const std::string& versionText, const std::string& currentVersion) const {
    if (versionText.empty()) {
        return kNoUpdate;
    }
    const auto fields = Split(versionText, Texts::VersionInfoSeparator);
    if (fields.size() != 6) {
        return kNoUpdate;
    }
    const auto enabled = ParseFlag(fields[3]);
    const auto forced = ParseFlag(fields[4]);
    if (!enabled || !forced || !*enabled || fields[5].empty()) {
        return kNoUpdate;
    }
    const auto current = ParseVersion(currentVersion);
    const auto latest = ParseVersion(fields[5]);
    if (!current || !latest) {
        return kNoUpdate;
    }
    // Whole-number components: 1.10 is newer than 1.9.
    return *current < *latest ? (*forced ? kForcedUpdate : kOptionalUpdate) : kNoUpdate;
}

}  // namespace Tessrin::IOS
