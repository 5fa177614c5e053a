#pragma once

namespace Platform {

class BarcodeKitPicker;
class BarcodeKitScanSession;

// Told about every frame in which codes were recognised.
class BarcodeKitScanDelegate {
public:
    virtual ~BarcodeKitScanDelegate() = default;
    virtual void DidScan(BarcodeKitPicker& picker, BarcodeKitScanSession& session) = 0;
};

}  // namespace Platform
