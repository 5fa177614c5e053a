#include "services/UpdateCheck.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/foundation/TextUtil.h"
#include "resources/Texts.h"

namespace Tessrin::IOS {
namespace {

using Platform::TextUtil::ReplaceAll;
using Platform::TextUtil::Split;
using Platform::TextUtil::Trim;

std::optional<bool> ParseFlag(const std::string& text) {
    std::string field = Platform::TextUtil::ToLowerAscii(text);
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

std::int32_t UpdateCheck::GetUpdateMode(const std::string& versionText,
                                        const std::string& currentVersion) const {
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
