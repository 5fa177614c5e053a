#include "platform/media/CaptureDevice.h"

#include "platform/core/Error.h"

namespace Platform {

bool CaptureDevice::IsFocusModeSupported(FocusMode mode) const {
    return mode != kContinuousAutoFocus || capabilities_.continuousAutoFocus;
}

bool CaptureDevice::IsExposureModeSupported(ExposureMode mode) const {
    switch (mode) {
        case kContinuousAutoExposure:
            return capabilities_.continuousAutoExposure;
        case kAutoExpose:
            return capabilities_.autoExpose;
        default:
            return true;
    }
}

bool CaptureDevice::IsWhiteBalanceModeSupported(WhiteBalanceMode mode) const {
    switch (mode) {
        case kContinuousAutoWhiteBalance:
            return capabilities_.continuousAutoWhiteBalance;
        case kAutoWhiteBalance:
            return capabilities_.autoWhiteBalance;
        default:
            return true;
    }
}

bool CaptureDevice::LockForConfiguration() {
    locked_ = capabilities_.configurationLockAvailable;
    return locked_;
}

void CaptureDevice::RequireLock(const char* what) {
    if (!locked_) {
        throw Error(std::string("the camera must be locked for configuration to set its ") + what);
    }
    ++changes_;
}

void CaptureDevice::SetFocusMode(FocusMode mode) {
    RequireLock("focus mode");
    focusMode_ = mode;
}

void CaptureDevice::SetExposureMode(ExposureMode mode) {
    RequireLock("exposure mode");
    exposureMode_ = mode;
}

void CaptureDevice::SetWhiteBalanceMode(WhiteBalanceMode mode) {
    RequireLock("white balance mode");
    whiteBalanceMode_ = mode;
}

void CaptureDevice::SetAutoFocusRangeRestriction(RangeRestriction range) {
    RequireLock("focus range");
    range_ = range;
}

void CaptureDevice::SetFocusPointOfInterest(FocusPoint point) {
    RequireLock("focus point");
    focusPoint_ = point;
}

void CaptureDevice::SetExposurePointOfInterest(FocusPoint point) {
    RequireLock("exposure point");
    exposurePoint_ = point;
}

void CaptureDevice::SetTorchMode(TorchMode mode) {
    if (!capabilities_.torch) {
        throw Error("this camera has no torch");
    }
    RequireLock("torch");
    torch_ = mode;
}

}  // namespace Platform
