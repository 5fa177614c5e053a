#include "platform/media/codereader/ZxingZbarReader.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/Content.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace Platform {
namespace {

constexpr int kMaxSymbols = 255;

const std::vector<ZXing::BarcodeFormat>& Formats() {
    static const std::vector<ZXing::BarcodeFormat> formats = {ZXing::BarcodeFormat::Aztec,
                                                              ZXing::BarcodeFormat::Codabar,
                                                              ZXing::BarcodeFormat::Code39,
                                                              ZXing::BarcodeFormat::Code93,
                                                              ZXing::BarcodeFormat::Code128,
                                                              ZXing::BarcodeFormat::DataBar,
                                                              ZXing::BarcodeFormat::DataBarExpanded,
                                                              ZXing::BarcodeFormat::DataMatrix,
                                                              ZXing::BarcodeFormat::EAN8,
                                                              ZXing::BarcodeFormat::EAN13,
                                                              ZXing::BarcodeFormat::ITF,
                                                              ZXing::BarcodeFormat::MaxiCode,
                                                              ZXing::BarcodeFormat::PDF417,
                                                              ZXing::BarcodeFormat::QRCode,
                                                              ZXing::BarcodeFormat::UPCA,
                                                              ZXing::BarcodeFormat::UPCE,
                                                              ZXing::BarcodeFormat::MicroQRCode};
    return formats;
}

ZXing::BarcodeFormats ToFormats(const std::vector<std::string>& names) {
    ZXing::BarcodeFormats formats;
    for (const auto& name : names) {
        const auto format = ZXing::BarcodeFormatFromString(name);
        if (format == ZXing::BarcodeFormat::None) {
            throw std::invalid_argument("unknown barcode format " + name);
        }
        formats |= format;
    }
    return formats.empty() ? ZXing::BarcodeFormats(ZXing::BarcodeFormat::Any) : formats;
}

bool Usable(const VideoFrame& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.luma.size() >=
               static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
}

// FNC1 in first position, as the symbology identifier's modifier says it (ISO/IEC 15424), or DataBar,
// which only carries GS1 data.
bool DeclaresGs1(const ZXing::Result& result) {
    static const std::array<std::string_view, 4> kGs1Identifiers = {"]C1", "]d2", "]Q3", "]e0"};
    const auto identifier = result.symbologyIdentifier();
    return result.contentType() == ZXing::ContentType::GS1 ||
           std::find(kGs1Identifiers.begin(), kGs1Identifiers.end(), identifier) != kGs1Identifiers.end();
}

// zxing-cpp takes an EAN-13 or UPC-A only from two lines that agree, each whole with its guards, its
// digits' parity pattern and its check digit: a read that stands alone.
bool SelfChecked(ZXing::BarcodeFormat format) {
    return format == ZXing::BarcodeFormat::EAN13 || format == ZXing::BarcodeFormat::UPCA;
}

std::vector<ReadCode> ZxingPass(const ZXing::ImageView& image, ZXing::BarcodeFormats formats, int maxCodes) {
    std::vector<ReadCode> codes;
    if (formats.empty() || maxCodes <= 0) {
        return codes;
    }
    ZXing::DecodeHints hints;
    hints.setFormats(formats);
    hints.setTryHarder(true);
    hints.setMaxNumberOfSymbols(static_cast<std::uint8_t>(std::min(maxCodes, kMaxSymbols)));
    for (const auto& result : ZXing::ReadBarcodes(image, hints)) {
        if (!result.isValid()) {
            continue;
        }
        const auto& bytes = result.bytes();
        const auto format = ZXing::ToString(result.format());
        ReadCode code{result.text(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), format,
                      ZxingZbarReader::CorrectsErrors(format) || SelfChecked(result.format())};
        code.gs1 = DeclaresGs1(result);
        const auto& corners = result.position();
        code.left = code.right = corners[0].x;
        code.top = code.bottom = corners[0].y;
        for (const auto& corner : corners) {
            code.left = std::min(code.left, corner.x);
            code.right = std::max(code.right, corner.x);
            code.top = std::min(code.top, corner.y);
            code.bottom = std::max(code.bottom, corner.y);
        }
        codes.push_back(std::move(code));
    }
    return codes;
}

bool SameCode(const ReadCode& a, const ReadCode& b) {
    return a.format == b.format && a.text == b.text;
}

bool HasBox(const ReadCode& code) {
    return code.right > code.left || code.bottom > code.top;
}

// A code while one frame is read, with the readers that saw it.
struct Sighting {
    ReadCode code;
    bool byZxing = false;
    bool byZbar = false;

    bool Confirmed() const { return code.confirmed || (byZxing && byZbar); }
};

// zbar's codes join zxing-cpp's: a code both saw counts once, where either saw it. Only the other
// reader confirms a code; zbar reading it again (a second label, the smoothed frame) does not.
void AddZbarCodes(std::vector<Sighting>& seen, std::vector<ReadCode> zbarCodes) {
    for (auto& code : zbarCodes) {
        const auto known =
            std::find_if(seen.begin(), seen.end(), [&](const Sighting& s) { return SameCode(s.code, code); });
        if (known == seen.end()) {
            seen.push_back({std::move(code), false, true});
            continue;
        }
        known->byZbar = true;
        known->code.gs1 = known->code.gs1 || code.gs1;
        if (HasBox(code)) {
            auto& box = known->code;
            box.left = std::min(box.left, code.left);
            box.top = std::min(box.top, code.top);
            box.right = std::max(box.right, code.right);
            box.bottom = std::max(box.bottom, code.bottom);
        }
    }
}

// The middle of a doubtful code inside a confirmed code of another text: a piece of the latter read as
// a code of its own (half an EAN-13 as a UPC-E, the end of an ITF as a shorter ITF).
bool InsideConfirmed(const ReadCode& code, const std::vector<ReadCode>& codes) {
    if (code.confirmed || !HasBox(code)) {
        return false;
    }
    const int x = (code.left + code.right) / 2;
    const int y = (code.top + code.bottom) / 2;
    return std::any_of(codes.begin(), codes.end(), [&](const ReadCode& other) {
        const int marginX = (other.right - other.left) / 10 + 4;
        const int marginY = (other.bottom - other.top) / 10 + 4;
        return other.confirmed && &other != &code && other.text != code.text && HasBox(other) &&
               x >= other.left - marginX && x <= other.right + marginX && y >= other.top - marginY &&
               y <= other.bottom + marginY;
    });
}

// Part of a longer code of the same format read in the same frame is a partial read.
bool PartOfLonger(const ReadCode& code, const std::vector<ReadCode>& codes) {
    return std::any_of(codes.begin(), codes.end(), [&](const ReadCode& other) {
        return other.format == code.format && other.text.size() > code.text.size() &&
               other.text.find(code.text) != std::string::npos;
    });
}

void DropPieces(std::vector<ReadCode>& codes) {
    std::vector<ReadCode> kept;
    for (const auto& code : codes) {
        if (!InsideConfirmed(code, codes) && !PartOfLonger(code, codes)) {
            kept.push_back(code);
        }
    }
    codes = std::move(kept);
}

// The frame through a 3x3 box blur: zbar loses codes in pixel noise that zxing-cpp reads through.
VideoFrame Smoothed(const VideoFrame& frame) {
    VideoFrame smooth = frame;
    const auto width = static_cast<std::size_t>(frame.width);
    const auto at = [&](std::size_t x, std::size_t y) { return static_cast<int>(frame.luma[y * width + x]); };
    for (std::size_t y = 1; y + 1 < static_cast<std::size_t>(frame.height); ++y) {
        for (std::size_t x = 1; x + 1 < width; ++x) {
            int sum = 0;
            for (std::size_t dy = 0; dy < 3; ++dy) {
                sum += at(x - 1, y + dy - 1) + at(x, y + dy - 1) + at(x + 1, y + dy - 1);
            }
            smooth.luma[y * width + x] = static_cast<std::uint8_t>(sum / 9);
        }
    }
    return smooth;
}

// A code zxing-cpp read that zbar has not confirmed yet.
bool ZxingAlone(const std::vector<Sighting>& seen) {
    return std::any_of(seen.begin(), seen.end(),
                       [](const Sighting& s) { return s.byZxing && !s.Confirmed(); });
}

}  // namespace

std::vector<std::string> ZxingZbarReader::SupportedFormats() {
    std::vector<std::string> names;
    for (const auto format : Formats()) {
        names.push_back(ZXing::ToString(format));
    }
    return names;
}

bool ZxingZbarReader::CorrectsErrors(const std::string& format) {
    const auto parsed = ZXing::BarcodeFormatFromString(format);
    return parsed != ZXing::BarcodeFormat::None &&
           ZXing::BarcodeFormats(ZXing::BarcodeFormat::MatrixCodes).testFlag(parsed);
}

std::vector<ReadCode> ZxingZbarReader::ReadZxing(const VideoFrame& frame,
                                                 const std::vector<std::string>& formats, int maxCodes) {
    const auto wanted = ToFormats(formats);
    if (!Usable(frame)) {
        return {};
    }
    const ZXing::ImageView image(frame.luma.data(), frame.width, frame.height, ZXing::ImageFormat::Lum);
    const int limit = maxCodes > 0 ? std::min(maxCodes, kMaxSymbols) : kMaxSymbols;
    if (limit == 1) {
        return ZxingPass(image, wanted, 1);
    }
    // zxing-cpp 1.4.0 asserts (and Debian keeps its assertions) when a search for several symbols meets a
    // linear code again after reading it on two lines. Asked for one symbol it stops at that point, so
    // linear codes are read one per frame; zbar reads several, and matrix codes never take that path.
    auto codes = ZxingPass(image, wanted & ZXing::BarcodeFormat::LinearCodes, 1);
    auto matrix =
        ZxingPass(image, wanted & ZXing::BarcodeFormat::MatrixCodes, limit - static_cast<int>(codes.size()));
    codes.insert(codes.end(), std::make_move_iterator(matrix.begin()), std::make_move_iterator(matrix.end()));
    return codes;
}

std::vector<ReadCode> ZxingZbarReader::Read(const VideoFrame& frame, const std::vector<std::string>& formats,
                                            int maxCodes) {
    std::vector<Sighting> seen;
    for (auto& code : ReadZxing(frame, formats, maxCodes)) {
        seen.push_back({std::move(code), true, false});
    }
    // zbar's codes are all kept until merged, so a limit cannot drop the one both readers agree on.
    AddZbarCodes(seen, ReadZbar(frame, formats, 0));
    // A code zxing-cpp read alone gets a second look from zbar without the noise, only then.
    if (ZxingAlone(seen)) {
        AddZbarCodes(seen, ReadZbar(Smoothed(frame), formats, 0));
    }
    std::vector<ReadCode> codes;
    for (auto& s : seen) {
        s.code.confirmed = s.Confirmed();
        codes.push_back(std::move(s.code));
    }
    DropPieces(codes);
    // Confirmed codes first, so a limit drops the doubtful ones.
    std::stable_partition(codes.begin(), codes.end(), [](const ReadCode& c) { return c.confirmed; });
    if (maxCodes > 0 && codes.size() > static_cast<std::size_t>(maxCodes)) {
        codes.resize(static_cast<std::size_t>(maxCodes));
    }
    return codes;
}

}  // namespace Platform
