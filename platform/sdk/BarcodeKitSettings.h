#pragma once

#include <map>
#include <set>

#include "platform/sdk/BarcodeKitSymbology.h"

namespace Platform {

// Per-symbology settings of the kit.
struct BarcodeKitSymbologySettings {
    std::set<int> ActiveSymbolCounts;
};

// What the kit's picker scans for.
class BarcodeKitSettings {
public:
    static BarcodeKitSettings DefaultSettings() { return {}; }

    void SetSymbologiesEnabled(const std::set<BarcodeKitSymbology>& symbologies) { enabled_ = symbologies; }
    const std::set<BarcodeKitSymbology>& EnabledSymbologies() const { return enabled_; }
    void SetMatrixScanEnabled(bool enabled) { matrixScan_ = enabled; }
    bool MatrixScanEnabled() const { return matrixScan_; }
    void SetMaxNumberOfCodesPerFrame(int count) { maxCodesPerFrame_ = count; }
    int MaxNumberOfCodesPerFrame() const { return maxCodesPerFrame_; }
    BarcodeKitSymbologySettings& SettingsForSymbology(BarcodeKitSymbology symbology) {
        return perSymbology_[symbology];
    }
    const std::map<BarcodeKitSymbology, BarcodeKitSymbologySettings>& SymbologySettings() const {
        return perSymbology_;
    }

private:
    std::set<BarcodeKitSymbology> enabled_;
    bool matrixScan_ = false;
    int maxCodesPerFrame_ = 1;
    std::map<BarcodeKitSymbology, BarcodeKitSymbologySettings> perSymbology_;
};

}  // namespace Platform
