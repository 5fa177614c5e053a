#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <set>

#include "platform/sdk/BarcodeKitSymbology.h"

namespace Platform {

// Per-symbology settings of the kit. A symbol count is the number of characters a code carries; an
// empty set takes codes of any length.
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
    // Whether a code of this symbology with this many characters is one the kit reports.
    bool AcceptsSymbolCount(BarcodeKitSymbology symbology, std::size_t count) const {
        const auto it = perSymbology_.find(symbology);
        if (it == perSymbology_.end() || it->second.ActiveSymbolCounts.empty()) {
            return true;
        }
        return count <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
               it->second.ActiveSymbolCounts.contains(static_cast<int>(count));
    }

private:
    std::set<BarcodeKitSymbology> enabled_;
    bool matrixScan_ = false;
    int maxCodesPerFrame_ = 1;
    std::map<BarcodeKitSymbology, BarcodeKitSymbologySettings> perSymbology_;
};

}  // namespace Platform
