#pragma once

#include <vector>

#include "platform/sdk/UserNotificationCenter.h"

namespace Platform::Sim {

// Holds authorisation requests until the test answers them.
class SimUserNotificationCenter final : public UserNotificationCenter {
public:
    struct Request {
        int options;
        Completion completion;
    };

    void RequestAuthorization(int options, Completion completion) override {
        requests_.push_back({options, std::move(completion)});
    }

    const std::vector<Request>& Requests() const { return requests_; }
    // Answers the oldest open request; false when none is open.
    bool Answer(bool granted, std::optional<Error> error = std::nullopt) {
        if (answered_ >= requests_.size()) {
            return false;
        }
        auto completion = requests_[answered_++].completion;
        completion(granted, error);
        return true;
    }

private:
    std::vector<Request> requests_;
    std::size_t answered_ = 0;
};

}  // namespace Platform::Sim
