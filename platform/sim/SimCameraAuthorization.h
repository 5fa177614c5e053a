#pragma once

#include <vector>

#include "platform/media/CameraAuthorization.h"

namespace Platform::Sim {

// The simulated camera permission. A test sets the status and answers the access requests, which
// wait until it does (as the system prompt does).
class SimCameraAuthorization final : public CameraAuthorization {
public:
    int AuthorizationStatus() const override { return status_; }
    Task<bool> RequestAccess() override {
        pending_.emplace_back();
        ++requests_;
        return pending_.back().GetTask();
    }

    void SetAuthorizationStatus(int status) { status_ = status; }
    // The user's answer to every open request; the status follows it.
    void AnswerRequests(bool granted) {
        status_ = granted ? kAuthorized : kDenied;
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& request : pending) {
            request.TrySetResult(granted);
        }
    }
    int Requests() const { return requests_; }
    std::size_t OpenRequests() const { return pending_.size(); }

private:
    int status_ = kNotDetermined;
    int requests_ = 0;
    std::vector<TaskCompletionSource<bool>> pending_;
};

}  // namespace Platform::Sim
