#pragma once

#include <string>
#include <vector>

#include "platform/media/CodeReader.h"
#include "platform/media/VideoFrame.h"

namespace Platform {

// What the barcode reader module (tessrin_codereader) hands the program: the calls into zxing-cpp and
// zbar, which stay out of the process until the first read. The module is built with the program, by
// the same compiler against the same standard library, so C++ types cross; so do the standard
// library's exceptions, but not Error, which the module does not carry: it throws
// std::invalid_argument for a format name it does not know.
struct CodeReaderFunctions {
    using Reader = std::vector<ReadCode> (*)(const VideoFrame& frame, const std::vector<std::string>& formats,
                                             int maxCodes);
    std::vector<std::string> (*SupportedFormats)() = nullptr;
    Reader Read = nullptr;
    Reader ReadZxing = nullptr;
    Reader ReadZbar = nullptr;
    int (*ZbarSymbolType)(const std::string& format) = nullptr;
    bool (*CorrectsErrors)(const std::string& format) = nullptr;
};

// The module's one exported function, returning its table. The name changes with the table, so a
// module of another layout is refused rather than called.
inline constexpr const char* kCodeReaderEntryPoint = "tessrin_code_reader_functions_v2";
using CodeReaderEntryPoint = const CodeReaderFunctions* (*)();

}  // namespace Platform
