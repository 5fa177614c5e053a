#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/VideoFrame.h"

namespace Platform {

// One code found in a picture. GS1 group separators (character 29) stay in the text.
struct ReadCode {
    std::string text;
    std::vector<std::uint8_t> bytes;
    // The reader's format name: "EAN-13", "Code128", "QRCode", ...
    std::string format;
};

// The barcode reader behind both scanning engines.
class CodeReader {
public:
    // Every format the reader knows, by its name.
    static std::vector<std::string> SupportedFormats();
    // The codes in the frame among the given formats (all when empty), at most maxCodes (0: no limit).
    static std::vector<ReadCode> Read(const VideoFrame& frame, const std::vector<std::string>& formats = {},
                                      int maxCodes = 0);
};

}  // namespace Platform
