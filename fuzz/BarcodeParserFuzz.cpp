// The barcode-text parser on any scanned text: a barcode is outside input. It always gives a result,
// and never crashes or hangs (the patterns run under PCRE2's match and depth limits).
#include <cstddef>
#include <cstdint>
#include <string>

#include "scanning/BarcodeParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)Tessrin::IOS::BarcodeParser::Instance().Parse(text);
    (void)Tessrin::IOS::BarcodeParser::MakeControlCharactersVisible(text);
    return 0;
}
