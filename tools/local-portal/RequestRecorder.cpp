#include "tools/local-portal/RequestRecorder.h"

namespace Tessrin::Tools {

void RequestRecorder::Record(RecordedRequest request) {
    const std::lock_guard lock(mutex_);
    request.sequence = next_++;
    requests_.push_back(std::move(request));
    while (requests_.size() > capacity_) {
        requests_.pop_front();
    }
}

void RequestRecorder::Clear() {
    const std::lock_guard lock(mutex_);
    requests_.clear();
}

nlohmann::json RequestRecorder::ToJson() const {
    const std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (const auto& request : requests_) {
        list.push_back({{"sequence", request.sequence},
                        {"method", request.method},
                        {"path", request.path},
                        {"query", request.query},
                        {"contentType", request.contentType},
                        {"authorization", request.authorization},
                        {"body", request.body}});
    }
    return list;
}

}  // namespace Tessrin::Tools
