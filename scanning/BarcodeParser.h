#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/media/MetadataObject.h"
#include "platform/sdk/BarcodeKitCode.h"
#include "scanning/BarcodeParseResult.h"
#include "scanning/BarcodePatternEntry.h"
#include "scanning/BarcodePrefixEntry.h"

namespace Tessrin::IOS {

// Turns a scanned code's text into the value the portal receives: the text is cut into elements at
// group separators (or carriage returns), and each element is recognised by its prefix key or, failing
// that, by a pattern. Holds no state, so any thread may parse at any time.
class BarcodeParser {
public:
    // What the reader says a code holds. GS1 element strings (the symbol starts with FNC1) run on without
    // a separator after an element of predefined length, so they are also cut there; any other text is
    // cut at its separators only. An EAN or UPC symbol, and an ITF-14 case code, holds one article number
    // and no keyed fields: the prefix table never cuts it, only the pattern table may take it whole.
    enum class CodeData { Text, Gs1, ArticleNumber };
    // By the reader's format name ("EAN-13", "Code128", ...), whether the symbol declares GS1 data and
    // the code's text (an ITF is a case code only with 14 digits and a right check digit).
    static CodeData DataOf(const std::string& format, bool gs1, const std::string& text);
    static CodeData DataOf(const Platform::MachineReadableCodeObject& code);
    static CodeData DataOf(const Platform::BarcodeKitCode& code);

    static BarcodeParser& Instance();

    BarcodeParseResult Parse(const std::string& text, CodeData data = CodeData::Text) const;
    std::optional<BarcodeParseResult> ParseParts(const std::vector<std::string>& parts) const;
    std::optional<BarcodePatternEntry> FindPatternEntry(const std::string& part) const;
    std::vector<BarcodePrefixEntry> ReadPrefixTable() const;
    std::vector<BarcodePatternEntry> ReadPatternTable() const;
    // The same readings of a table text, for checking configured texts before they are used. Throw for
    // a text that is not JSON, Error for one that is not an array or has a prefix row whose key is
    // neither a text nor null. A pattern row without a pattern text reads as an entry without one.
    static std::vector<BarcodePrefixEntry> ReadPrefixTable(const std::string& json);
    static std::vector<BarcodePatternEntry> ReadPatternTable(const std::string& json);

    static std::string MakeControlCharactersVisible(std::string text);
    std::string RemoveControlCharacters(std::string text, const std::string& extra) const;
    std::string ReadResourceText(const std::string& name) const;

private:
    BarcodeParser() = default;
    // 14 digits whose last is the GTIN check digit of the others.
    static bool IsCaseCode(const std::string& digits);
    // The walk over the elements; without prefixes every element goes to the pattern table.
    std::optional<BarcodeParseResult> ParseParts(const std::vector<std::string>& parts,
                                                 bool withPrefixes) const;
};

}  // namespace Tessrin::IOS
