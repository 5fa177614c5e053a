#pragma once

#include <string>

#include "platform/core/ClassRegistry.h"

namespace Platform {

// What a camera can do; the backend fills it in, a test may too.
struct CaptureDeviceCapabilities {
    bool continuousAutoFocus = false;
    bool continuousAutoExposure = false;
    bool autoExpose = false;
    bool continuousAutoWhiteBalance = false;
    bool autoWhiteBalance = false;
    bool autoFocusRangeRestriction = false;
    bool focusPointOfInterest = false;
    bool exposurePointOfInterest = false;
    bool torch = false;
    // False when another owner holds the camera's configuration.
    bool configurationLockAvailable = true;
};

struct FocusPoint {
    double x = 0;
    double y = 0;
    bool operator==(const FocusPoint&) const = default;
};

// A video camera. Settings change only while the configuration is locked; a change without the lock
// throws, as the platform's devices do.
class CaptureDevice : public Object {
public:
    enum FocusMode { kFocusLocked = 0, kAutoFocus = 1, kContinuousAutoFocus = 2 };
    enum ExposureMode { kExposureLocked = 0, kAutoExpose = 1, kContinuousAutoExposure = 2 };
    enum WhiteBalanceMode { kWhiteBalanceLocked = 0, kAutoWhiteBalance = 1, kContinuousAutoWhiteBalance = 2 };
    enum RangeRestriction { kRangeNone = 0, kRangeNear = 1, kRangeFar = 2 };
    enum TorchMode { kTorchOff = 0, kTorchOn = 1, kTorchAuto = 2 };

    CaptureDevice(std::string source, CaptureDeviceCapabilities capabilities)
        : source_(std::move(source)), capabilities_(capabilities) {}

    // Where the frames come from: a device node, or the files that stand in for a camera.
    const std::string& Source() const { return source_; }
    const CaptureDeviceCapabilities& Capabilities() const { return capabilities_; }

    bool IsFocusModeSupported(FocusMode mode) const;
    bool IsExposureModeSupported(ExposureMode mode) const;
    bool IsWhiteBalanceModeSupported(WhiteBalanceMode mode) const;
    bool AutoFocusRangeRestrictionSupported() const { return capabilities_.autoFocusRangeRestriction; }
    bool FocusPointOfInterestSupported() const { return capabilities_.focusPointOfInterest; }
    bool ExposurePointOfInterestSupported() const { return capabilities_.exposurePointOfInterest; }
    bool HasTorch() const { return capabilities_.torch; }

    bool LockForConfiguration();
    void UnlockForConfiguration() { locked_ = false; }
    bool IsLocked() const { return locked_; }

    FocusMode GetFocusMode() const { return focusMode_; }
    void SetFocusMode(FocusMode mode);
    ExposureMode GetExposureMode() const { return exposureMode_; }
    void SetExposureMode(ExposureMode mode);
    WhiteBalanceMode GetWhiteBalanceMode() const { return whiteBalanceMode_; }
    void SetWhiteBalanceMode(WhiteBalanceMode mode);
    RangeRestriction GetAutoFocusRangeRestriction() const { return range_; }
    void SetAutoFocusRangeRestriction(RangeRestriction range);
    const FocusPoint& FocusPointOfInterest() const { return focusPoint_; }
    void SetFocusPointOfInterest(FocusPoint point);
    const FocusPoint& ExposurePointOfInterest() const { return exposurePoint_; }
    void SetExposurePointOfInterest(FocusPoint point);
    TorchMode GetTorchMode() const { return torch_; }
    void SetTorchMode(TorchMode mode);

    // Settings written while locked, for observers.
    int ConfigurationChanges() const { return changes_; }

private:
    void RequireLock(const char* what);

    std::string source_;
    CaptureDeviceCapabilities capabilities_;
    bool locked_ = false;
    FocusMode focusMode_ = kFocusLocked;
    ExposureMode exposureMode_ = kExposureLocked;
    WhiteBalanceMode whiteBalanceMode_ = kWhiteBalanceLocked;
    RangeRestriction range_ = kRangeNone;
    FocusPoint focusPoint_{0.5, 0.5};
    FocusPoint exposurePoint_{0.5, 0.5};
    TorchMode torch_ = kTorchOff;
    int changes_ = 0;
};

}  // namespace Platform
