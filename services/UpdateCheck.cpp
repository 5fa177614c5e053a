/*
 * Decides whether the running version should be updated, from a separated version text of six
 * fields. GetUpdateMode takes the fourth field as the enabled flag, the fifth as the forced flag
 * and the sixth as the latest version, which IsOlder compares with the current one component by
 * component. The parsing helpers return nullopt for input they can't read, and GetUpdateMode turns
 * a nullopt it receives into kNoUpdate.
 */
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

// Lower-cases first, then applies the two configured replacements in order, so the second works on
// the first one's output; after trimming, only an exact true or false is accepted.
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
    // ptr != end rejects trailing text such as 1a, ec catches a number too large for 32 bits, and
    // value < 0 rejects -1, which from_chars itself would accept.
    if (trimmed.empty() || ec != std::errc() || ptr != end || value < 0) {
        return std::nullopt;
    }
    return value;
}

// Major and minor, each a whole number.
std::optional<std::array<std::int32_t, 2>> ParseMajorMinor(const std::vector<std::string>& parts) {
    if (parts.size() < 2) {
        return std::nullopt;
    }
    const auto major = ParseComponent(parts[0]);
    const auto minor = ParseComponent(parts[1]);
    if (!major || !minor) {
        return std::nullopt;
    }
    return std::array{*major, *minor};
}

// The third component, 0 when absent.
std::optional<std::int32_t> ParsePatch(const std::vector<std::string>& parts) {
    return parts.size() < 3 ? std::optional<std::int32_t>(0) : ParseComponent(parts[2]);
}

// Whole-number components (1.10 is newer than 1.9); the patches only count when the rest is equal, so
// a patch that does not parse only matters then.
std::optional<bool> IsOlder(const std::string& current, const std::string& latest) {
    const auto currentParts = Split(current, Texts::VersionComponentSeparator);
    const auto latestParts = Split(latest, Texts::VersionComponentSeparator);
    const auto currentMajorMinor = ParseMajorMinor(currentParts);
    const auto latestMajorMinor = ParseMajorMinor(latestParts);
    if (!currentMajorMinor || !latestMajorMinor) {
        return std::nullopt;
    }
    if (*currentMajorMinor != *latestMajorMinor) {
        // std::array compares from the first element, so the minor only decides between equal
        // majors: {1, 9} < {2, 0} is true.
        return *currentMajorMinor < *latestMajorMinor;
    }
    const auto currentPatch = ParsePatch(currentParts);
    const auto latestPatch = ParsePatch(latestParts);
    if (!currentPatch || !latestPatch) {
        return std::nullopt;
    }
    // With 1.2 against 1.2.1 the absent patch counts as 0, and 0 < 1 makes the current version
    // older.
    return *currentPatch < *latestPatch;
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
    const auto older = IsOlder(currentVersion, fields[5]);
    if (!older || !*older) {
        return kNoUpdate;
    }
    // With enabled true, forced false, 1.9.3 running and 2.0 as the latest, older is true and the
    // result is kOptionalUpdate.
    return *forced ? kForcedUpdate : kOptionalUpdate;
}

}  // namespace Tessrin::IOS
