#include "platform/media/CameraAuthorization.h"

#include "platform/core/Backend.h"

namespace Platform {

CameraAuthorization::~CameraAuthorization() = default;

CameraAuthorization& CameraAuthorization::Shared() {
    return Backend::Get<CameraAuthorization>();
}

}  // namespace Platform
