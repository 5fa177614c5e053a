/*
 * Translates between symbology flags, the kit's names and the reader's format names. The three
 * functions search one table in order, so a symbology is known to all of them once it has a row
 * there.
 */
#include "platform/sdk/BarcodeKitSymbology.h"

#include <array>
#include <utility>

namespace Platform {
namespace {

struct Row {
    BarcodeKitSymbology symbology;
    const char* name;
    const char* readerFormat;
};

constexpr std::array kRows = {
    Row{kSymbologyEan13, "ean13", "EAN-13"},
    Row{kSymbologyEan8, "ean8", "EAN-8"},
    Row{kSymbologyUpca, "upca", "UPC-A"},
    Row{kSymbologyUpce, "upce", "UPC-E"},
    Row{kSymbologyCode128, "code128", "Code128"},
    Row{kSymbologyCode39, "code39", "Code39"},
    Row{kSymbologyItf, "itf", "ITF"},
    Row{kSymbologyQr, "qr", "QRCode"},
    Row{kSymbologyDataMatrix, "datamatrix", "DataMatrix"},
};

}  // namespace

std::string BarcodeKitSymbologyName(BarcodeKitSymbology symbology) {
    for (const auto& row : kRows) {
        // The match is on the whole value, so flags joined together, such as 1 | 2 = 3, fit no row
        // and give "unknown".
        if (row.symbology == symbology) {
            return row.name;
        }
    }
    return "unknown";
}

std::string BarcodeKitReaderFormat(BarcodeKitSymbology symbology) {
    for (const auto& row : kRows) {
        if (row.symbology == symbology) {
            return row.readerFormat;
        }
    }
    return "";
}

BarcodeKitSymbology BarcodeKitSymbologyFromReaderFormat(const std::string& format) {
    for (const auto& row : kRows) {
        // Compares the text exactly, case included: "QRCode" is found, "qrcode" gives
        // kSymbologyUnknown.
        if (format == row.readerFormat) {
            return row.symbology;
        }
    }
    return kSymbologyUnknown;
}

}  // namespace Platform
