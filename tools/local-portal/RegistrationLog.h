#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Tessrin::Tools {

// The device registrations and pairs the back end accepted, each with every member its body carried,
// for GET /__registrations. The server answers on several threads, so every access is locked.
class RegistrationLog {
public:
    enum class Kind { Registration, Pair };

    void Add(Kind kind, const nlohmann::json& body);
    void Clear();
    // {"registrations": [...], "pairs": [...]}, oldest first.
    nlohmann::json ToJson() const;
    // One line for the portal's console; the channel identifier is not printed.
    static std::string Describe(Kind kind, const nlohmann::json& body);

private:
    mutable std::mutex mutex_;
    std::vector<nlohmann::json> registrations_;
    std::vector<nlohmann::json> pairs_;
};

}  // namespace Tessrin::Tools
