#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Platform {

// Diagnostic lines on standard output. Tests may add a sink to see them.
class Console {
public:
    using Sink = std::function<void(const std::string&)>;

    static void WriteLine(std::string_view line);
    // Replaces the extra sink; pass an empty function to remove it.
    static void SetSink(Sink sink);
};

}  // namespace Platform
