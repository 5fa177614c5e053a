#pragma once

#include "platform/core/Task.h"

namespace Platform {

// The camera's authorisation for video capture. Statuses keep the platform's values.
class CameraAuthorization {
public:
    static constexpr int kNotDetermined = 0;
    static constexpr int kRestricted = 1;
    static constexpr int kDenied = 2;
    static constexpr int kAuthorized = 3;

    virtual ~CameraAuthorization();

    // The backend's service; throws Error when the backend has no camera.
    static CameraAuthorization& Shared();

    virtual int AuthorizationStatus() const = 0;
    // Asks the user when the status is not determined; completes with whether access is granted. The
    // answer may arrive on another thread; an awaiting coroutine resumes where it was suspended.
    virtual Task<bool> RequestAccess() = 0;
};

}  // namespace Platform
