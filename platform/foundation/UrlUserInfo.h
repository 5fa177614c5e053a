#pragma once

#include <string>
#include <string_view>

namespace Platform {

// A URL's user information ("https://name:password@host/") is meant for that host only. The console,
// the log files and the analytics events write it as "***@"; a URL handed to another host loses it.
// Text is read as the web engine reads URLs: "scheme://" (or, for the web's schemes, "scheme:" with any
// slashes) starts an authority that ends at "/", "\", "?", "#", white space or a quote, and the user
// information is all of it up to its last "@".
class UrlUserInfo {
public:
    UrlUserInfo() = delete;

    // The text (a URL, a log line, an error message) with the user information of every URL in it
    // written as "***"; everything else as it was.
    static std::string ForLog(std::string_view text);
    // The URL without its user information.
    static std::string Removed(std::string_view url);

    static constexpr std::string_view kMask = "***";
};

}  // namespace Platform
