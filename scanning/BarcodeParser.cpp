#include "scanning/BarcodeParser.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextUtil.h"
#include "resources/Texts.h"
#include "services/RegexPattern.h"

namespace Tessrin::IOS {
namespace {

constexpr char kGroupSeparator = 29;
constexpr char kCarriageReturn = 13;
constexpr char kRecordSeparator = 30;
constexpr char kEndOfTransmission = 4;
constexpr std::size_t kSplitCodeLength = 17;
constexpr std::size_t kSplitHeadLength = 5;
constexpr std::size_t kSplitTailLength = 10;

// The first member of each object, whatever its name: the tables' member names are free, so the
// members keep their written order.
template <typename Entry, typename Fill>
std::vector<Entry> ReadTable(const std::string& json, Fill fill) {
    const auto table = nlohmann::ordered_json::parse(json);
    if (!table.is_array()) {
        throw Platform::Error("a barcode table must be a JSON array");
    }
    std::vector<Entry> entries;
    for (const auto& row : table) {
        Entry entry;
        if (row.is_object() && !row.empty()) {
            fill(entry, *row.begin());
            if (const auto name = row.find("name"); name != row.end() && name->is_string()) {
                entry.Name = name->template get<std::string>();
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool Matches(const std::string& pattern, const std::string& text) {
    bool found = false;
    RegexPattern(pattern).ForEachMatch(text, [&](const RegexPattern::Groups&) { found = true; });
    return found;
}

void RemoveAll(std::string& text, std::string_view what) {
    Platform::TextUtil::ReplaceAll(text, what, "");
}

}  // namespace

BarcodeParser& BarcodeParser::Instance() {
    static BarcodeParser parser;
    return parser;
}

BarcodeParseResult BarcodeParser::Parse(const std::string& text) const {
    const auto byGroup = Platform::TextUtil::Split(text, std::string(1, kGroupSeparator));
    const auto byReturn = Platform::TextUtil::Split(text, std::string(1, kCarriageReturn));
    const bool crSplit =
        !Texts::CrSplitMarker.empty() && Platform::TextUtil::Contains(text, Texts::CrSplitMarker);
    auto result = ParseParts(crSplit ? byReturn : byGroup).value_or(BarcodeParseResult{});

    if (result.Value.empty()) {
        // The last non-empty wins: third, then second, then first alternate.
        for (const auto* alternate :
             {&result.FirstAlternate, &result.SecondAlternate, &result.ThirdAlternate}) {
            if (!alternate->empty()) {
                result.Text = *alternate;
            }
        }
    }
    if (result.Text.empty()) {
        result.Unparsed = true;
        result.Text = text;
    }
    return result;
}

std::optional<BarcodeParseResult> BarcodeParser::ParseParts(const std::vector<std::string>& parts) const {
    std::optional<BarcodeParseResult> result;
    try {
        const auto prefixes = ReadPrefixTable();
        for (const auto& part : parts) {
            const BarcodePrefixEntry* entry = nullptr;
            for (const auto& candidate : prefixes) {
                if (candidate.Prefix && part.starts_with(*candidate.Prefix)) {
                    entry = &candidate;
                    break;
                }
            }
            if (entry == nullptr) {
                if (FindPatternEntry(part)) {
                    if (!result) {
                        result.emplace();
                    }
                    result->Value = part;
                }
                continue;
            }
            const std::string& key = *entry->Prefix;
            const std::string rest = part.substr(key.size());
            if (!result) {
                result.emplace();
            }
            if (key == Texts::FirstAlternatePrefix) {
                result->FirstAlternate = rest;
            } else if (key == Texts::SecondAlternatePrefix) {
                result->SecondAlternate = rest;
            } else if (key == Texts::ThirdAlternatePrefix) {
                result->ThirdAlternate = rest;
            } else if (key == Texts::ValuePrefix1 || key == Texts::ValuePrefix2 ||
                       key == Texts::ValuePrefix3) {
                result->Value = rest;
            } else if (key == Texts::SplitCodePrefix && part.size() == kSplitCodeLength) {
                result->ThirdAlternate = part.substr(key.size(), kSplitHeadLength);
                result->Value = part.substr(key.size() + kSplitHeadLength, kSplitTailLength);
            }
        }
    } catch (const std::exception&) {
        // A broken table ends the walk quietly; what was found so far stands.
    }
    return result;
}

std::optional<BarcodePatternEntry> BarcodeParser::FindPatternEntry(const std::string& part) const {
    std::optional<BarcodePatternEntry> found;
    try {
        for (const auto& entry : ReadPatternTable()) {
            // All rows are tried: the last match wins.
            if (Matches(entry.Pattern, part)) {
                found = entry;
            }
        }
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(e.what());
    }
    return found;
}

std::vector<BarcodePrefixEntry> BarcodeParser::ReadPrefixTable() const {
    return ReadTable<BarcodePrefixEntry>(Texts::PrefixTableJson,
                                         [](auto& entry, const nlohmann::ordered_json& first) {
                                             if (first.is_string()) {
                                                 entry.Prefix = first.get<std::string>();
                                             } else if (!first.is_null()) {
                                                 throw Platform::Error("a prefix key must be a string");
                                             }
                                         });
}

std::vector<BarcodePatternEntry> BarcodeParser::ReadPatternTable() const {
    return ReadTable<BarcodePatternEntry>(
        Texts::PatternTableJson,
        [](auto& entry, const nlohmann::ordered_json& first) { entry.Pattern = first.get<std::string>(); });
}

std::string BarcodeParser::MakeControlCharactersVisible(std::string text) {
    Platform::TextUtil::ReplaceAll(text, std::string(1, kEndOfTransmission), Texts::EotDisplayText);
    Platform::TextUtil::ReplaceAll(text, std::string(1, kGroupSeparator), Texts::GsDisplayText);
    Platform::TextUtil::ReplaceAll(text, std::string(1, kRecordSeparator), Texts::RsDisplayText);
    return text;
}

std::string BarcodeParser::RemoveControlCharacters(std::string text, const std::string& extra) const {
    RemoveAll(text, extra);
    RemoveAll(text, std::string(1, kRecordSeparator));
    RemoveAll(text, std::string(1, kEndOfTransmission));
    return text;
}

std::string BarcodeParser::ReadResourceText(const std::string& name) const {
    const auto path = Platform::Bundle::Main().PathForResource(Texts::ResourceNamePrefix + name, "");
    if (!path) {
        throw Platform::Error("no resource named " + Texts::ResourceNamePrefix + name);
    }
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        throw Platform::Error("cannot read the resource " + *path);
    }
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    return text;
}

}  // namespace Tessrin::IOS
