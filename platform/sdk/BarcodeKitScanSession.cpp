/*
 * Keeps the code lists that a scan callback reads, and takes its requests to stop or reject.
 * BeginFrame or SetFrame fills the lists for a frame, and the accessors return copies, so a list a
 * caller holds does not change under the next frame. One mutex guards all fields, and no method
 * calls another while holding it.
 */
#include "platform/sdk/BarcodeKitScanSession.h"

#include <algorithm>

namespace Platform {

BarcodeKitScanSession::Codes BarcodeKitScanSession::NewlyRecognizedCodes() const {
    const std::lock_guard lock(mutex_);
    return new_;
}

BarcodeKitScanSession::Codes BarcodeKitScanSession::NewlyLocalizedCodes() const {
    const std::lock_guard lock(mutex_);
    return localized_;
}

BarcodeKitScanSession::Codes BarcodeKitScanSession::AllRecognizedCodes() const {
    const std::lock_guard lock(mutex_);
    return all_;
}

BarcodeKitScanSession::Codes BarcodeKitScanSession::TrackedCodes() const {
    const std::lock_guard lock(mutex_);
    return tracked_;
}

BarcodeKitScanSession::Codes BarcodeKitScanSession::RejectedCodes() const {
    const std::lock_guard lock(mutex_);
    return rejected_;
}

void BarcodeKitScanSession::StopScanning() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
}

bool BarcodeKitScanSession::IsStopped() const {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

void BarcodeKitScanSession::RejectTrackedCode(const std::shared_ptr<BarcodeKitCode>& code) {
    const std::lock_guard lock(mutex_);
    // The code is recorded even if it was not tracked. The erase compares pointers, so an equal
    // code held in another object stays tracked.
    rejected_.push_back(code);
    std::erase(tracked_, code);
}

void BarcodeKitScanSession::BeginFrame(const Codes& read, bool tracking) {
    const std::lock_guard lock(mutex_);
    new_.clear();
    localized_.clear();
    for (const auto& code : read) {
        // all_ grows inside this loop, so a code read twice in one frame is new only once.
        const bool known = std::any_of(all_.begin(), all_.end(), [&](const auto& seen) {
            return seen->RawData() == code->RawData() && seen->Symbology() == code->Symbology();
        });
        if (!known) {
            new_.push_back(code);
            all_.push_back(code);
        }
    }
    // Known codes are tracked too: reading the same code again leaves new_ empty but keeps it
    // here.
    tracked_ = tracking ? read : Codes{};
}

void BarcodeKitScanSession::SetFrame(Codes newlyRecognized, Codes allRecognized, Codes tracked,
                                     Codes newlyLocalized) {
    const std::lock_guard lock(mutex_);
    new_ = std::move(newlyRecognized);
    all_ = std::move(allRecognized);
    tracked_ = std::move(tracked);
    localized_ = std::move(newlyLocalized);
}

}  // namespace Platform
