#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scanning/BarcodeParseResult.h"
#include "scanning/BarcodePatternEntry.h"
#include "scanning/BarcodePrefixEntry.h"

namespace Tessrin::IOS {

// Turns a scanned code's text into the value the portal receives: the text is cut into elements at
// group separators (or carriage returns), and each element is recognised by its prefix key or, failing
// that, by a pattern. Holds no state, so any thread may parse at any time.
class BarcodeParser {
public:
    static BarcodeParser& Instance();

    BarcodeParseResult Parse(const std::string& text) const;
    std::optional<BarcodeParseResult> ParseParts(const std::vector<std::string>& parts) const;
    std::optional<BarcodePatternEntry> FindPatternEntry(const std::string& part) const;
    std::vector<BarcodePrefixEntry> ReadPrefixTable() const;
    std::vector<BarcodePatternEntry> ReadPatternTable() const;

    static std::string MakeControlCharactersVisible(std::string text);
    std::string RemoveControlCharacters(std::string text, const std::string& extra) const;
    std::string ReadResourceText(const std::string& name) const;

private:
    BarcodeParser() = default;
};

}  // namespace Tessrin::IOS
