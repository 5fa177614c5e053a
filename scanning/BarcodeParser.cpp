#include "scanning/BarcodeParser.h"

#include <ZXing/GTIN.h>

#include <algorithm>
#include <array>
#include <exception>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/core/Console.h"
#include "platform/core/Error.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/TextEncoding.h"
#include "platform/foundation/TextUtil.h"
#include "resources/Texts.h"
#include "scanning/Gs1ElementStrings.h"
#include "scanning/Iso15434Message.h"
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
// The reader's names of the symbologies that hold an article number.
constexpr std::array<std::string_view, 4> kArticleNumberFormats = {"EAN-13", "EAN-8", "UPC-A", "UPC-E"};
constexpr std::string_view kItfFormat = "ITF";
constexpr std::size_t kCaseCodeLength = 14;

// The first member of each object, whatever its name: the tables' member names are free, so the
// members keep their written order. A row that is not an object with a first member reaches fill with
// nothing.
template <typename Entry, typename Fill>
std::vector<Entry> ReadTable(const std::string& json, Fill fill) {
    const auto table = nlohmann::ordered_json::parse(json);
    if (!table.is_array()) {
        throw Platform::Error("a barcode table must be a JSON array");
    }
    std::vector<Entry> entries;
    for (const auto& row : table) {
        Entry entry;
        const bool keyed = row.is_object() && !row.empty();
        fill(entry, keyed ? &*row.begin() : nullptr, entries.size() + 1);
        if (keyed) {
            if (const auto name = row.find("name"); name != row.end() && name->is_string()) {
                entry.Name = name->template get<std::string>();
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// An ISO/IEC 15434 message by its own separators; a text with the configured marker at carriage
// returns; anything else at group separators, and GS1 element strings also after each element of
// predefined length.
std::vector<std::string> SplitElements(const std::string& text, BarcodeParser::CodeData data) {
    if (data == BarcodeParser::CodeData::ArticleNumber) {
        return {text};
    }
    if (Iso15434Message::IsMessage(text)) {
        return Iso15434Message::Elements(text);
    }
    if (!Texts::CrSplitMarker.empty() && Platform::TextUtil::Contains(text, Texts::CrSplitMarker)) {
        return Platform::TextUtil::Split(text, std::string(1, kCarriageReturn));
    }
    auto pieces = Platform::TextUtil::Split(text, std::string(1, kGroupSeparator));
    if (data != BarcodeParser::CodeData::Gs1) {
        return pieces;
    }
    std::vector<std::string> elements;
    for (const auto& piece : pieces) {
        for (auto& element : Gs1ElementStrings::Split(piece)) {
            elements.push_back(std::move(element));
        }
    }
    return elements;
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

BarcodeParser::CodeData BarcodeParser::DataOf(const std::string& format, bool gs1, const std::string& text) {
    if (std::find(kArticleNumberFormats.begin(), kArticleNumberFormats.end(), format) !=
            kArticleNumberFormats.end() ||
        (format == kItfFormat && IsCaseCode(text))) {
        return CodeData::ArticleNumber;
    }
    return gs1 ? CodeData::Gs1 : CodeData::Text;
}

BarcodeParser::CodeData BarcodeParser::DataOf(const Platform::MachineReadableCodeObject& code) {
    return DataOf(code.Type(), code.IsGs1(), code.StringValue());
}

BarcodeParser::CodeData BarcodeParser::DataOf(const Platform::BarcodeKitCode& code) {
    return DataOf(Platform::BarcodeKitReaderFormat(code.Symbology()), code.IsGs1(),
                  std::string(code.RawData().begin(), code.RawData().end()));
}

bool BarcodeParser::IsCaseCode(const std::string& digits) {
    return digits.size() == kCaseCodeLength &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           ZXing::GTIN::IsCheckDigitValid(digits);
}

BarcodeParser& BarcodeParser::Instance() {
    static BarcodeParser parser;
    return parser;
}

BarcodeParseResult BarcodeParser::Parse(const std::string& text, CodeData data) const {
    auto result =
        ParseParts(SplitElements(text, data), data != CodeData::ArticleNumber).value_or(BarcodeParseResult{});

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
    return ParseParts(parts, true);
}

std::optional<BarcodeParseResult> BarcodeParser::ParseParts(const std::vector<std::string>& parts,
                                                            bool withPrefixes) const {
    std::optional<BarcodeParseResult> result;
    try {
        const auto prefixes = withPrefixes ? ReadPrefixTable() : std::vector<BarcodePrefixEntry>{};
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
            } else if (key == Texts::SplitCodePrefix &&
                       Platform::TextUtil::CountCharacters(part) == kSplitCodeLength) {
                result->ThirdAlternate = Platform::TextUtil::SliceCharacters(rest, 0, kSplitHeadLength);
                result->Value = Platform::TextUtil::SliceCharacters(rest, kSplitHeadLength, kSplitTailLength);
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
        std::size_t row = 0;
        for (const auto& entry : ReadPatternTable()) {
            ++row;
            // A row without a pattern ends the search as a pattern that does not compile does: matching
            // every element would hand the page whatever was scanned.
            if (!entry.Pattern) {
                throw Platform::Error("pattern-table row " + std::to_string(row) +
                                      " is not an object whose first member is a pattern text");
            }
            // All rows are tried: the last match wins.
            if (Matches(*entry.Pattern, part)) {
                found = entry;
            }
        }
    } catch (const std::exception& e) {
        Platform::Console::WriteLine(e.what());
    }
    return found;
}

std::vector<BarcodePrefixEntry> BarcodeParser::ReadPrefixTable() const {
    return ReadPrefixTable(Texts::PrefixTableJson);
}

std::vector<BarcodePatternEntry> BarcodeParser::ReadPatternTable() const {
    return ReadPatternTable(Texts::PatternTableJson);
}

std::vector<BarcodePrefixEntry> BarcodeParser::ReadPrefixTable(const std::string& json) {
    // A row without a key stays in the table and matches nothing.
    return ReadTable<BarcodePrefixEntry>(
        json, [](auto& entry, const nlohmann::ordered_json* first, std::size_t row) {
            if (first == nullptr || first->is_null()) {
                return;
            }
            if (!first->is_string()) {
                throw Platform::Error("prefix-table row " + std::to_string(row) +
                                      ": a prefix key must be a text or null");
            }
            entry.Prefix = first->get<std::string>();
        });
}

std::vector<BarcodePatternEntry> BarcodeParser::ReadPatternTable(const std::string& json) {
    return ReadTable<BarcodePatternEntry>(
        json, [](auto& entry, const nlohmann::ordered_json* first, std::size_t /*row*/) {
            if (first != nullptr && first->is_string()) {
                entry.Pattern = first->get<std::string>();
            }
        });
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
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return Platform::TextEncoding::DecodeToUtf8(bytes);
}

}  // namespace Tessrin::IOS
