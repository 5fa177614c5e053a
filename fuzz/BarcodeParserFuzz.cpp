// The barcode-text parser on any scanned text: a barcode is outside input. It always gives a result,
// and never crashes or hangs (the patterns run under PCRE2's match and depth limits). The seeds cover
// each way a text is cut: group separators, with GS1 element strings when the reader says the code is
// GS1 data, ISO/IEC 15434 messages and the carriage-return marker; an article number (EAN, UPC, an ITF-14
// case code) is taken whole. The same bytes also go through the decoding of the parser's resource texts.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "platform/foundation/TextEncoding.h"
#include "scanning/BarcodeParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using Tessrin::IOS::BarcodeParser;
    (void)BarcodeParser::Instance().Parse(text);
    (void)BarcodeParser::Instance().Parse(text, BarcodeParser::CodeData::Gs1);
    (void)BarcodeParser::Instance().Parse(text, BarcodeParser::CodeData::ArticleNumber);
    (void)BarcodeParser::Instance().Parse(text, BarcodeParser::DataOf("ITF", false, text));
    (void)BarcodeParser::MakeControlCharactersVisible(text);
    try {
        (void)Platform::TextEncoding::DecodeToUtf8(text);
    } catch (const std::exception&) {
        // Bytes that are not UTF-16 after a UTF-16 mark are refused; that is the expected outcome.
    }
    return 0;
}
