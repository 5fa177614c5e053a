#pragma once

#include <optional>
#include <string>

namespace Platform {

struct Cookie {
    std::string name;
    std::string value;
    std::string domain;
    std::string path = "/";
    bool secure = false;
    bool httpOnly = false;
    // Seconds since the epoch; absent for a session cookie.
    std::optional<double> expires;
};

}  // namespace Platform
