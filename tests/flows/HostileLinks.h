#pragma once

#include <string>
#include <vector>

#include "platform/ui/Application.h"

namespace Flows {

// Links a page or another program may hand the app to open in the system, each holding `path` (the
// text that routes it there): schemes the app does not hand on (the settings page's text going on too), a
// URL the app cannot read, and texts a browser reads with another host than the app. None may reach the
// system's handlers, and the refusal's line never repeats the query.
inline std::vector<std::string> HostileSystemLinks(const std::string& path) {
    return {
        "smb://evil.example" + path + "x?token=s3cret",
        "file://" + path + "x",
        "ftp://files.example" + path + "x",
        "ssh://evil.example" + path,
        "tessrin://open" + path,
        std::string(Platform::Application::kOpenSettingsUrlString) + path + "?token=s3cret",
        "data:text/html,<script>alert(1)</script>" + path,
        "javascript:alert(document.cookie)//" + path,
        "http://a!b.example" + path,
        "http://127.0.0.1:18441" + path + " x",
        "http://evil.example\\@127.0.0.1" + path + "x",
        "http:\\\\evil.example" + path,
        "http:evil.example" + path,
        "https://127.0.0.1" + path + "\tx",
    };
}

inline constexpr const char* kHostileQueryValue = "s3cret";

}  // namespace Flows
