#pragma once

#include <string>

namespace Platform {

// The kit's symbologies as flag values.
enum BarcodeKitSymbology : int {
    kSymbologyUnknown = 0,
    kSymbologyEan13 = 1,
    kSymbologyEan8 = 2,
    kSymbologyUpca = 4,
    kSymbologyUpce = 8,
    kSymbologyCode128 = 16,
    kSymbologyCode39 = 32,
    kSymbologyItf = 128,
    kSymbologyQr = 256,
    kSymbologyDataMatrix = 512,
};

// The kit's names ("ean13", "code128", ...; "unknown") and the reader's format name of a symbology.
std::string BarcodeKitSymbologyName(BarcodeKitSymbology symbology);
std::string BarcodeKitReaderFormat(BarcodeKitSymbology symbology);
BarcodeKitSymbology BarcodeKitSymbologyFromReaderFormat(const std::string& format);

}  // namespace Platform
