#pragma once

#include <map>
#include <string>

namespace Platform {

// A URL load request. Cache policies keep the platform's values (0 default, 1 reload ignoring the
// cache, 2 return cached data else load).
struct UrlRequest {
    static constexpr int kDefaultCachePolicy = 0;
    static constexpr int kReturnCacheDataElseLoad = 2;
    static constexpr double kDefaultTimeoutSeconds = 60;

    std::string url;
    int cachePolicy = kDefaultCachePolicy;
    double timeoutSeconds = kDefaultTimeoutSeconds;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    std::string body;
};

}  // namespace Platform
