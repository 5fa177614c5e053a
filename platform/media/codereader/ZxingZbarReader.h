#pragma once

#include <string>
#include <vector>

#include "platform/media/CodeReader.h"
#include "platform/media/VideoFrame.h"

namespace Platform {

// The barcode reader module's work: zxing-cpp and zbar read every frame and their codes are merged.
// CodeReader's functions of the same names reach these through the module's table
// (CodeReaderFunctions); unlike them, these throw std::invalid_argument for an unknown format name.
class ZxingZbarReader {
public:
    static std::vector<std::string> SupportedFormats();
    static std::vector<ReadCode> Read(const VideoFrame& frame, const std::vector<std::string>& formats,
                                      int maxCodes);
    static std::vector<ReadCode> ReadZxing(const VideoFrame& frame, const std::vector<std::string>& formats,
                                           int maxCodes);
    static std::vector<ReadCode> ReadZbar(const VideoFrame& frame, const std::vector<std::string>& formats,
                                          int maxCodes);
    static int ZbarSymbolType(const std::string& format);
    static bool CorrectsErrors(const std::string& format);
};

}  // namespace Platform
