#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

namespace Tessrin::Tools {

// The location uploads the back end accepted, oldest first, for GET /__locations (DELETE clears
// them). The server answers on several threads, so every access is locked.
class LocationLog {
public:
    void Add(const nlohmann::json& body);
    void Clear();
    nlohmann::json ToJson() const;

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> uploads_;
};

}  // namespace Tessrin::Tools
