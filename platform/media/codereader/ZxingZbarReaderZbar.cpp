// zbar, the second reader: it reads several linear codes per frame and scans both across and down.
#include <zbar.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "platform/media/codereader/ZxingZbarReader.h"

namespace Platform {
namespace {

// zxing-cpp's format names, which the app uses, beside zbar's symbol types.
constexpr std::array<std::pair<const char*, zbar::zbar_symbol_type_t>, 12> kTypes = {{
    {"EAN-13", zbar::ZBAR_EAN13},
    {"EAN-8", zbar::ZBAR_EAN8},
    {"UPC-A", zbar::ZBAR_UPCA},
    {"UPC-E", zbar::ZBAR_UPCE},
    {"Code39", zbar::ZBAR_CODE39},
    {"Code93", zbar::ZBAR_CODE93},
    {"Code128", zbar::ZBAR_CODE128},
    {"ITF", zbar::ZBAR_I25},
    {"Codabar", zbar::ZBAR_CODABAR},
    {"DataBar", zbar::ZBAR_DATABAR},
    {"DataBarExpanded", zbar::ZBAR_DATABAR_EXP},
    {"QRCode", zbar::ZBAR_QRCODE},
}};

// A linear code zbar saw on a single scan line is as likely a stray pattern as a code.
constexpr int kMinLinearQuality = 2;
// An interleaved 2 of 5 crossed at an angle gives pieces of itself on a few lines; read whole, it is
// seen on dozens.
constexpr int kMinItfQuality = 8;
constexpr int kMinItfBandPercent = 4;

std::string FormatName(zbar::zbar_symbol_type_t type) {
    for (const auto& [name, zbarType] : kTypes) {
        if (zbarType == type) {
            return name;
        }
    }
    return {};
}

struct ScannerDeleter {
    void operator()(zbar::zbar_image_scanner_t* scanner) const { zbar::zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar::zbar_image_t* image) const { zbar::zbar_image_destroy(image); }
};

std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> MakeScanner(
    const std::vector<std::string>& formats) {
    std::unique_ptr<zbar::zbar_image_scanner_t, ScannerDeleter> scanner(zbar::zbar_image_scanner_create());
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    for (const auto& [name, type] : kTypes) {
        if (formats.empty() || std::find(formats.begin(), formats.end(), name) != formats.end()) {
            zbar::zbar_image_scanner_set_config(scanner.get(), type, zbar::ZBAR_CFG_ENABLE, 1);
        }
    }
    return scanner;
}

// zbar keeps a Codabar's start and stop characters; zxing-cpp, as the app has it, does not.
std::string TextOf(const std::string& format, std::string data) {
    if (format == "Codabar" && data.size() >= 2) {
        return data.substr(1, data.size() - 2);
    }
    return data;
}

void Locate(const zbar::zbar_symbol_t* symbol, ReadCode& code) {
    const unsigned points = zbar::zbar_symbol_get_loc_size(symbol);
    for (unsigned i = 0; i < points; ++i) {
        const int x = zbar::zbar_symbol_get_loc_x(symbol, i);
        const int y = zbar::zbar_symbol_get_loc_y(symbol, i);
        code.left = i == 0 ? x : std::min(code.left, x);
        code.right = i == 0 ? x : std::max(code.right, x);
        code.top = i == 0 ? y : std::min(code.top, y);
        code.bottom = i == 0 ? y : std::max(code.bottom, y);
    }
}

// The lines that read a whole code cross all its bars, a band as thick as its bars are tall less
// what its turn costs; lines that read a piece of it leave through its long side, a thin band.
bool ThickBand(const ReadCode& code) {
    const int width = code.right - code.left;
    const int height = code.bottom - code.top;
    return std::min(width, height) * 100 >= std::max(width, height) * kMinItfBandPercent;
}

}  // namespace

int ZxingZbarReader::ZbarSymbolType(const std::string& format) {
    for (const auto& [name, type] : kTypes) {
        if (name == format) {
            return type;
        }
    }
    return zbar::ZBAR_NONE;
}

std::vector<ReadCode> ZxingZbarReader::ReadZbar(const VideoFrame& frame,
                                                const std::vector<std::string>& formats, int maxCodes) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.luma.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height)) {
        return {};
    }
    const auto scanner = MakeScanner(formats);
    const std::unique_ptr<zbar::zbar_image_t, ImageDeleter> image(zbar::zbar_image_create());
    zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(image.get(), static_cast<unsigned>(frame.width),
                              static_cast<unsigned>(frame.height));
    // zbar only reads the data; it is not freed by zbar (no cleanup handler).
    zbar::zbar_image_set_data(
        image.get(), frame.luma.data(),
        static_cast<unsigned long>(frame.width) * static_cast<unsigned long>(frame.height), nullptr);
    std::vector<ReadCode> codes;
    if (zbar::zbar_scan_image(scanner.get(), image.get()) <= 0) {
        return codes;
    }
    for (auto symbol = zbar::zbar_image_first_symbol(image.get()); symbol != nullptr;
         symbol = zbar::zbar_symbol_next(symbol)) {
        const auto format = FormatName(zbar::zbar_symbol_get_type(symbol));
        const bool corrects = CorrectsErrors(format);
        const int quality = zbar::zbar_symbol_get_quality(symbol);
        if (format.empty() ||
            (!corrects && quality < (format == "ITF" ? kMinItfQuality : kMinLinearQuality))) {
            continue;
        }
        const std::string data(zbar::zbar_symbol_get_data(symbol), zbar::zbar_symbol_get_data_length(symbol));
        ReadCode code{TextOf(format, data), std::vector<std::uint8_t>(data.begin(), data.end()), format,
                      corrects};
        code.gs1 = (zbar::zbar_symbol_get_modifiers(symbol) & (1U << zbar::ZBAR_MOD_GS1)) != 0;
        Locate(symbol, code);
        // Read along one row or one column only: a pattern in the noise or along a bar, not a code.
        if (!corrects && (code.right == code.left || code.bottom == code.top)) {
            continue;
        }
        if (format == "ITF" && !ThickBand(code)) {
            continue;
        }
        codes.push_back(std::move(code));
    }
    if (maxCodes > 0 && codes.size() > static_cast<std::size_t>(maxCodes)) {
        codes.resize(static_cast<std::size_t>(maxCodes));
    }
    return codes;
}

}  // namespace Platform
