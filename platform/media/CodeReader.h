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
    // True when the frame alone vouches for the text: zxing-cpp and zbar both read it, its symbology
    // corrects errors, or zxing-cpp read a whole EAN-13 or UPC-A. Otherwise a recent frame has to show
    // the same text of the same format too (ConfirmingCodeReader). One reader reading a code twice (two
    // labels, or the frame and its smoothed copy) is still one reader.
    bool confirmed = false;
    // Where the reader saw it, in frame pixels (right and bottom inclusive); all zero when unknown.
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    // The symbol says its data are GS1 element strings: FNC1 in first position (GS1-128, GS1 DataMatrix,
    // GS1 QR) or a GS1-only symbology (DataBar), as either reader reports it.
    bool gs1 = false;
};

// The barcode readers behind both scanning engines: zxing-cpp and zbar read every frame and their
// codes are merged. Both live in a module loaded on the first call (CodeReaderLibrary); every function
// but NeedsBothReaders throws Error when it cannot be loaded.
class CodeReader {
public:
    // Every format the reader knows, by its name.
    static std::vector<std::string> SupportedFormats();
    // The codes in the frame among the given formats (all when empty), at most maxCodes (0: no limit).
    // Throws Error for an unknown format name.
    static std::vector<ReadCode> Read(const VideoFrame& frame, const std::vector<std::string>& formats = {},
                                      int maxCodes = 0);
    // Each reader alone, for comparing them.
    static std::vector<ReadCode> ReadZxing(const VideoFrame& frame, const std::vector<std::string>& formats,
                                           int maxCodes);
    static std::vector<ReadCode> ReadZbar(const VideoFrame& frame, const std::vector<std::string>& formats,
                                          int maxCodes);
    // zbar's symbol type (a zbar_symbol_type_t) for a format name, 0 when zbar does not read it.
    static int ZbarSymbolType(const std::string& format);
    // Formats whose symbols carry error correction: one read is proof enough.
    static bool CorrectsErrors(const std::string& format);
    // Formats that pieces of other codes or of themselves pass for: interleaved 2 of 5 (no fixed length,
    // a weak stop pattern), and the short EAN-8 and UPC-E that half an EAN-13 or UPC-A can look like.
    // A single reader's read, however often repeated, proves nothing; both readers must agree.
    static bool NeedsBothReaders(const std::string& format);
};

}  // namespace Platform
