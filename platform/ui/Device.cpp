#include "platform/ui/Device.h"

#include "platform/core/Backend.h"

namespace Platform {

Device& Device::Current() {
    return Backend::Get<Device>();
}

std::string Device::OrientationText() const {
    switch (orientation_) {
        case 1:
            return "Portrait";
        case 2:
            return "PortraitUpsideDown";
        case 3:
            return "LandscapeLeft";
        case 4:
            return "LandscapeRight";
        case 5:
            return "FaceUp";
        case 6:
            return "FaceDown";
        default:
            return "Unknown";
    }
}

}  // namespace Platform
