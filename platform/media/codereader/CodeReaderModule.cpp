// The barcode reader module's entry point, the one symbol it exports (the rest is hidden).
#include "platform/media/CodeReaderFunctions.h"
#include "platform/media/codereader/ZxingZbarReader.h"

extern "C" __attribute__((visibility("default"))) const Platform::CodeReaderFunctions*
tessrin_code_reader_functions_v2() {
    static const Platform::CodeReaderFunctions functions{
        .SupportedFormats = &Platform::ZxingZbarReader::SupportedFormats,
        .Read = &Platform::ZxingZbarReader::Read,
        .ReadZxing = &Platform::ZxingZbarReader::ReadZxing,
        .ReadZbar = &Platform::ZxingZbarReader::ReadZbar,
        .ZbarSymbolType = &Platform::ZxingZbarReader::ZbarSymbolType,
        .CorrectsErrors = &Platform::ZxingZbarReader::CorrectsErrors,
    };
    return &functions;
}
