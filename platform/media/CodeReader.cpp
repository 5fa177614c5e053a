#include "platform/media/CodeReader.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>

#include "platform/core/Error.h"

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
            throw Error("unknown barcode format " + name);
        }
        formats |= format;
    }
    return formats;
}

}  // namespace

std::vector<std::string> CodeReader::SupportedFormats() {
    std::vector<std::string> names;
    for (const auto format : Formats()) {
        names.push_back(ZXing::ToString(format));
    }
    return names;
}

std::vector<ReadCode> CodeReader::Read(const VideoFrame& frame, const std::vector<std::string>& formats,
                                       int maxCodes) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.luma.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
        return {};
    }
    const ZXing::ImageView image(frame.luma.data(), frame.width, frame.height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ToFormats(formats));
    hints.setTryHarder(true);
    hints.setMaxNumberOfSymbols(
        static_cast<std::uint8_t>(maxCodes > 0 ? std::min(maxCodes, kMaxSymbols) : kMaxSymbols));
    std::vector<ReadCode> codes;
    for (const auto& result : ZXing::ReadBarcodes(image, hints)) {
        if (!result.isValid()) {
            continue;
        }
        const auto& bytes = result.bytes();
        codes.push_back({result.text(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                         ZXing::ToString(result.format())});
    }
    return codes;
}

}  // namespace Platform
