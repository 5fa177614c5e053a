#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace Tessrin::Tools {

struct RecordedRequest {
    std::size_t sequence = 0;
    std::string method;
    std::string path;
    std::string query;
    std::string contentType;
    std::string authorization;
    std::string body;
};

// The last requests the portal received, for tests to read back through GET /__recorded.
// The server answers on several threads, so every access is locked.
class RequestRecorder {
public:
    explicit RequestRecorder(std::size_t capacity) : capacity_(capacity) {}

    void Record(RecordedRequest request);
    void Clear();
    nlohmann::json ToJson() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<RecordedRequest> requests_;
    std::size_t next_ = 1;
};

}  // namespace Tessrin::Tools
