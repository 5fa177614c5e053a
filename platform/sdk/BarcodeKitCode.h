#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/BarcodeKitSymbology.h"

namespace Platform {

// One code the kit recognised or tracks.
class BarcodeKitCode {
public:
    BarcodeKitCode(std::vector<std::uint8_t> rawData, std::string data, BarcodeKitSymbology symbology)
        : rawData_(std::move(rawData)), data_(std::move(data)), symbology_(symbology) {}

    const std::vector<std::uint8_t>& RawData() const { return rawData_; }
    const std::string& Data() const { return data_; }
    BarcodeKitSymbology Symbology() const { return symbology_; }
    std::string SymbologyName() const { return BarcodeKitSymbologyName(symbology_); }
    std::string SymbologyString() const { return BarcodeKitSymbologyName(symbology_); }

private:
    std::vector<std::uint8_t> rawData_;
    std::string data_;
    BarcodeKitSymbology symbology_;
};

}  // namespace Platform
