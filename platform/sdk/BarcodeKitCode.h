#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sdk/BarcodeKitSymbology.h"

namespace Platform {

// One code the kit recognised or tracks.
class BarcodeKitCode {
public:
    BarcodeKitCode(std::vector<std::uint8_t> rawData, std::string data, BarcodeKitSymbology symbology,
                   bool gs1 = false)
        : rawData_(std::move(rawData)), data_(std::move(data)), symbology_(symbology), gs1_(gs1) {}

    const std::vector<std::uint8_t>& RawData() const { return rawData_; }
    const std::string& Data() const { return data_; }
    BarcodeKitSymbology Symbology() const { return symbology_; }
    std::string SymbologyName() const { return BarcodeKitSymbologyName(symbology_); }
    std::string SymbologyString() const { return BarcodeKitSymbologyName(symbology_); }
    // The symbol declares GS1 element strings (FNC1 first).
    bool IsGs1() const { return gs1_; }

private:
    std::vector<std::uint8_t> rawData_;
    std::string data_;
    BarcodeKitSymbology symbology_;
    bool gs1_;
};

}  // namespace Platform
