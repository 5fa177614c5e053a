#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/sdk/BarcodeKitCode.h"

namespace Platform {

// What the kit knows at one callback: the codes new in this frame, those located but not read, every
// code read since scanning started, and (matrix scan) the codes tracked in this frame.
class BarcodeKitScanSession {
public:
    using Codes = std::vector<std::shared_ptr<BarcodeKitCode>>;

    Codes NewlyRecognizedCodes() const;
    Codes NewlyLocalizedCodes() const;
    Codes AllRecognizedCodes() const;
    Codes TrackedCodes() const;

    void StopScanning();
    bool IsStopped() const;
    void RejectTrackedCode(const std::shared_ptr<BarcodeKitCode>& code);
    Codes RejectedCodes() const;

    // The kit's own step per frame: the codes read in it. Codes with the raw bytes and symbology of an
    // earlier one are not new.
    void BeginFrame(const Codes& read, bool tracking);
    // A test's frame: exactly these lists.
    void SetFrame(Codes newlyRecognized, Codes allRecognized, Codes tracked = {}, Codes newlyLocalized = {});

private:
    mutable std::mutex mutex_;
    Codes new_;
    Codes localized_;
    Codes all_;
    Codes tracked_;
    Codes rejected_;
    bool stopped_ = false;
};

}  // namespace Platform
